#include "plain/jpeg.h"

#include <cstdint>

namespace plain {

namespace {

constexpr uint8_t kMarker = 0xff;
constexpr uint8_t kStartOfImage = 0xd8;
constexpr uint8_t kEndOfImage = 0xd9;
constexpr uint8_t kStartOfScan = 0xda;

// A frame header (SOF0 to SOF15; 0xC4, 0xC8 and 0xCC are other markers in that range).
bool is_frame_header(uint8_t marker) {
  return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

bool only_describes(uint8_t marker) {
  return marker == 0xe1 || marker == 0xec || marker == 0xed || marker == 0xfe;
}

}  // namespace

std::optional<std::string> strip_jpeg_metadata(std::string_view data) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(data[i]); };
  if (data.size() < 4 || byte(0) != kMarker || byte(1) != kStartOfImage) return std::nullopt;

  std::string out(data.substr(0, 2));
  bool removed = false;
  size_t segment = 2;
  for (;;) {
    // A marker, after any number of fill bytes.
    size_t at = segment;
    if (at >= data.size() || byte(at) != kMarker) return std::nullopt;
    while (at < data.size() && byte(at) == kMarker) ++at;
    if (at >= data.size()) return std::nullopt;
    const uint8_t marker = byte(at++);
    if (is_frame_header(marker) || marker == kStartOfScan || marker == kEndOfImage) break;
    // Markers without a length (restart markers, TEM, a stuffed zero) do not belong here.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) return std::nullopt;

    if (at + 2 > data.size()) return std::nullopt;
    const size_t length = (size_t{byte(at)} << 8) | byte(at + 1);
    if (length < 2 || at + length > data.size()) return std::nullopt;
    const size_t end = at + length;
    if (only_describes(marker)) {
      removed = true;
    } else {
      out.append(data.substr(segment, end - segment));
    }
    segment = end;
  }
  if (!removed) return std::nullopt;
  out.append(data.substr(segment));
  return out;
}

}  // namespace plain
