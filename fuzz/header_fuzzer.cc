// The header scan over a file's first bytes: always a whole header.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/check.h"
#include "pdfbridge/header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string header = pdfbridge::pdf_header(std::string_view(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(header.size() == 8 && header.starts_with("%PDF-") && header[6] == '.');
  FUZZ_CHECK(header[5] >= '0' && header[5] <= '9' && header[7] >= '0' && header[7] <= '9');
  return 0;
}
