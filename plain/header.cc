/*
 * Finds a PDF's version by plain text matching, either as the eight-character header or as a
 * number.
 */
#include "plain/header.h"

namespace plain {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string pdf_header(std::string_view start) {
  const auto digit = [&](size_t i) { return i < start.size() && is_digit(start[i]); };
  for (size_t at = start.find("%PDF-"); at != std::string_view::npos; at = start.find("%PDF-", at + 1)) {
    if (digit(at + 5) && at + 6 < start.size() && start[at + 6] == '.' && digit(at + 7)) {
      return std::string(start.substr(at, 8));
    }
  }
  return "%PDF-1.7";
}

int pdf_version(std::string_view text) {
  const size_t n = text.size();
  // The length test must come first, since n - 3 would wrap around for shorter text.
  if (n < 3 || !is_digit(text[n - 3]) || text[n - 2] != '.' || !is_digit(text[n - 1])) return 0;
  return (text[n - 3] - '0') * 10 + (text[n - 1] - '0');
}

}  // namespace plain
