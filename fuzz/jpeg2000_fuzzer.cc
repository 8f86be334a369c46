// The JPEG 2000 box and marker walker: never reads past the data; what it returns is smaller,
// begins as the input does (the JP2 signature, or the codestream's start), and has nothing more
// to remove; the rest of the promise (which boxes and segments go, the lengths that follow) is
// the units'.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/check.h"
#include "plain/jpeg2000.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view image(reinterpret_cast<const char*>(data), size);
  const auto stripped = plain::strip_jpeg2000_metadata(image);
  if (stripped) {
    FUZZ_CHECK(stripped->size() < image.size());
    FUZZ_CHECK(stripped->size() >= 2 && image.starts_with(stripped->substr(0, 2)));
    FUZZ_CHECK(!plain::strip_jpeg2000_metadata(*stripped));
  }
  return 0;
}
