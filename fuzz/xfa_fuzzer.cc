// The XFA packet remover: what it returns is shorter, made only of the input's bytes in their
// order, and has no packet left to remove.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "docinfo/xfa.h"
#include "fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  const auto removed = docinfo::remove_xmp_packet(xml);
  if (removed) {
    FUZZ_CHECK(removed->size() < xml.size());
    size_t at = 0;
    for (const char c : *removed) {
      at = xml.find(c, at);
      FUZZ_CHECK(at != std::string_view::npos);
      ++at;
    }
    FUZZ_CHECK(!docinfo::remove_xmp_packet(*removed));
  }
  return 0;
}
