// The JPEG segment walker: never reads past the data; what it returns is shorter, still starts
// the image, and has nothing more to remove.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "docinfo/jpeg.h"
#include "fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view jpeg(reinterpret_cast<const char*>(data), size);
  const auto stripped = docinfo::strip_jpeg_metadata(jpeg);
  if (stripped) {
    FUZZ_CHECK(stripped->size() < jpeg.size());
    FUZZ_CHECK(stripped->starts_with("\xff\xd8"));
    FUZZ_CHECK(!docinfo::strip_jpeg_metadata(*stripped));
  }
  return 0;
}
