// The XFA rewrites: what each returns is shorter, made only of the input's bytes in their
// order, and has nothing left to remove.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "plain/xfa.h"

namespace {

void check_rewrite(std::string_view xml, std::optional<std::string> (*rewrite)(std::string_view)) {
  const std::optional<std::string> rewritten = rewrite(xml);
  if (!rewritten) return;
  FUZZ_CHECK(rewritten->size() < xml.size());
  size_t at = 0;
  for (const char c : *rewritten) {
    at = xml.find(c, at);
    FUZZ_CHECK(at != std::string_view::npos);
    ++at;
  }
  FUZZ_CHECK(!rewrite(*rewritten));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  check_rewrite(xml, plain::remove_xmp_packet);
  check_rewrite(xml, plain::remove_generator);
  check_rewrite(xml, plain::remove_describing_parts);
  return 0;
}
