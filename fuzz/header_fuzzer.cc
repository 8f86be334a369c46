// The header scan over a file's first bytes: always a whole header, the first one that stands in
// the bytes, or the fallback "%PDF-1.7" when none does; and the version read from a header or a
// catalog's /Version: a version only where the text ends in digit, dot, digit.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/check.h"
#include "plain/header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string header = plain::pdf_header(bytes);
  FUZZ_CHECK(header.size() == 8 && header.starts_with("%PDF-") && header[6] == '.');
  FUZZ_CHECK(header[5] >= '0' && header[5] <= '9' && header[7] >= '0' && header[7] <= '9');
  FUZZ_CHECK(plain::pdf_version(header) == (header[5] - '0') * 10 + (header[7] - '0'));
  // Where the first whole header in the bytes stands, if one does.
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t first = std::string_view::npos;
  for (size_t at = 0; first == std::string_view::npos && at + 8 <= size; ++at) {
    const std::string_view candidate = bytes.substr(at, 8);
    if (candidate.starts_with("%PDF-") && digit(candidate[5]) && candidate[6] == '.' && digit(candidate[7])) first = at;
  }
  FUZZ_CHECK(first == std::string_view::npos ? header == "%PDF-1.7" : header == bytes.substr(first, 8));

  const int version = plain::pdf_version(bytes);
  const bool versioned = size >= 3 && digit(bytes[size - 3]) && bytes[size - 2] == '.' && digit(bytes[size - 1]);
  FUZZ_CHECK(version == (versioned ? (bytes[size - 3] - '0') * 10 + (bytes[size - 1] - '0') : 0));
  return 0;
}
