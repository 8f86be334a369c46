// The JPEG segment walker: never reads past the data; what it returns is the input less whole
// APP1, APP12, APP13 and COM segments, the other segments in their order and everything from the
// first frame header (or scan, or end of image) on byte for byte; and has nothing more to
// remove. The model below reads the segments on its own.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "plain/jpeg.h"

namespace {

// A JPEG up to its first frame header, scan or end: its segments (fill bytes, marker, length
// and data), their markers, and the rest; `whole` is false when it cannot be read that far.
struct Segments {
  bool whole = false;
  std::vector<std::string_view> segments;
  std::vector<uint8_t> markers;
  std::string_view rest;
};

Segments segments_of(std::string_view jpeg) {
  Segments read;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(jpeg[i]); };
  if (jpeg.size() < 4 || byte(0) != 0xff || byte(1) != 0xd8) return read;
  for (size_t start = 2;;) {
    size_t at = start;
    if (at >= jpeg.size() || byte(at) != 0xff) return read;
    while (at < jpeg.size() && byte(at) == 0xff) ++at;
    if (at >= jpeg.size()) return read;
    const uint8_t marker = byte(at++);
    const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame || marker == 0xda || marker == 0xd9) {
      read.rest = jpeg.substr(start);
      read.whole = true;
      return read;
    }
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7) || at + 2 > jpeg.size()) return read;
    const size_t length = (size_t{byte(at)} << 8) | byte(at + 1);
    if (length < 2 || at + length > jpeg.size()) return read;
    read.segments.push_back(jpeg.substr(start, at + length - start));
    read.markers.push_back(marker);
    start = at + length;
  }
}

bool describes(uint8_t marker) { return marker == 0xe1 || marker == 0xec || marker == 0xed || marker == 0xfe; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view jpeg(reinterpret_cast<const char*>(data), size);
  const auto stripped = plain::strip_jpeg_metadata(jpeg);
  const Segments input = segments_of(jpeg);
  std::vector<std::string_view> kept;
  bool describing = false;
  for (size_t i = 0; i < input.segments.size(); ++i) {
    describing = describing || describes(input.markers[i]);
    if (!describes(input.markers[i])) kept.push_back(input.segments[i]);
  }
  // Something is removed exactly when the image reads whole and has a describing segment.
  FUZZ_CHECK(stripped.has_value() == (input.whole && describing));
  if (stripped) {
    const Segments output = segments_of(*stripped);
    FUZZ_CHECK(output.whole && output.segments == kept && output.rest == input.rest);
    FUZZ_CHECK(stripped->starts_with("\xff\xd8") && stripped->size() < jpeg.size());
    FUZZ_CHECK(!plain::strip_jpeg_metadata(*stripped));
  }
  return 0;
}
