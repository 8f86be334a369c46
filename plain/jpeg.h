// JPEG images without the segments that only describe them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plain {

// Returns the JPEG `data` without its APP1 (EXIF with its thumbnail, XMP), APP12, APP13 (IPTC,
// Photoshop) and COM segments: every other segment (APP0, APP2 with the ICC profile, APP14 with
// Adobe's colour transform, the tables) and everything from the first frame header on stay as
// they are, byte for byte, so the pixels do not change. Reads only up to that header. Returns
// nullopt when there is nothing to remove, or when `data` is not a JPEG that can be read that
// far (it is then left as it is, never damaged).
std::optional<std::string> strip_jpeg_metadata(std::string_view data);

}  // namespace plain
