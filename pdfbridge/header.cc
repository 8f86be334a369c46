#include "pdfbridge/header.h"

namespace pdfbridge {

std::string pdf_header(std::string_view start) {
  const auto digit = [&](size_t i) { return i < start.size() && start[i] >= '0' && start[i] <= '9'; };
  for (size_t at = start.find("%PDF-"); at != std::string_view::npos; at = start.find("%PDF-", at + 1)) {
    if (digit(at + 5) && at + 6 < start.size() && start[at + 6] == '.' && digit(at + 7)) {
      return std::string(start.substr(at, 8));
    }
  }
  return "%PDF-1.7";
}

int pdf_version(std::string_view text) {
  const size_t n = text.size();
  const auto digit = [&](size_t from_end) { return text[n - from_end] >= '0' && text[n - from_end] <= '9'; };
  if (n < 3 || !digit(3) || text[n - 2] != '.' || !digit(1)) return 0;
  return (text[n - 3] - '0') * 10 + (text[n - 1] - '0');
}

}  // namespace pdfbridge
