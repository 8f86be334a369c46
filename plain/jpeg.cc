/*
 * Walks a JPEG segment by segment and copies what it keeps into a new string, until
 * jpeg_segment_at reports the image itself; the rest is then appended in one piece.
 */
#include "plain/jpeg.h"

#include <cstdint>

#include "plain/image_segments.h"

namespace plain {

namespace {

using image_segments::JpegSegment;
using image_segments::JpegStep;

bool only_describes(uint8_t marker) {
  return marker == 0xe1 || marker == 0xec || marker == 0xed || marker == 0xfe;
}

}  // namespace

std::optional<std::string> strip_jpeg_metadata(std::string_view data) {
  if (!image_segments::is_jpeg(data)) return std::nullopt;

  std::string out(data.substr(0, 2));
  bool removed = false;
  size_t at = 2;
  for (;;) {
    JpegSegment segment;
    const JpegStep step = image_segments::jpeg_segment_at(data, at, segment);
    if (step == JpegStep::kBroken) return std::nullopt;
    if (step == JpegStep::kImage) break;
    if (only_describes(segment.marker)) {
      removed = true;
    } else {
      // Copying from `at` keeps fill bytes before a kept marker, while those before a dropped one
      // go with it.
      out.append(data.substr(at, segment.end - at));
    }
    at = segment.end;
  }
  if (!removed) return std::nullopt;
  out.append(data.substr(at));
  return out;
}

}  // namespace plain
