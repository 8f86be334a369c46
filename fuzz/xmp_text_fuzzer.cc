// The strict decoding of an XMP packet: what it returns is valid UTF-8 (read again as UTF-8
// after a byte-order mark, it comes back unchanged), never longer than four bytes a unit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "docinfo/xmp_text.h"
#include "fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto text = docinfo::xmp_text(std::string_view(reinterpret_cast<const char*>(data), size));
  if (text) {
    FUZZ_CHECK(text->size() <= 2 * size);
    FUZZ_CHECK(docinfo::xmp_text("\xef\xbb\xbf" + *text) == text);
  }
  return 0;
}
