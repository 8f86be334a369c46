// How JPEG segments and JPEG 2000 boxes and marker segments are found in an image's bytes: the
// walking that the metadata's remover (jpeg.cc, jpeg2000.cc) and its reader (image_tags.cc)
// share. Internal to plain/; every offset is checked against the data's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace plain::image_segments {

// ---- JPEG ----

// One marker segment of a JPEG: its first byte (any fill bytes before its marker included), its
// marker, its parameters (after the two bytes of length), and the offset just after it.
struct JpegSegment {
  size_t begin = 0;
  uint8_t marker = 0;
  std::string_view payload;
  size_t end = 0;
};

// True when `data` begins as a JPEG does (start of image) and can hold a marker after it.
inline bool is_jpeg(std::string_view data) {
  return data.size() >= 4 && static_cast<uint8_t>(data[0]) == 0xff && static_cast<uint8_t>(data[1]) == 0xd8;
}

// A frame header (SOF0 to SOF15; 0xC4, 0xC8 and 0xCC are other markers in that range).
inline bool is_frame_header(uint8_t marker) {
  return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

enum class JpegStep {
  kSegment,  // a segment was read
  kImage,    // the first frame header, a scan or the end of the image begins here
  kBroken,   // no segment can be read here: no marker, a marker without a length, or past the end
};

// Reads the segment of `jpeg` that begins at `at` (after the start of image, or after another
// segment) into `segment` when the step is kSegment.
inline JpegStep jpeg_segment_at(std::string_view jpeg, size_t at, JpegSegment& segment) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(jpeg[i]); };
  const size_t begin = at;
  // A marker, after any number of fill bytes.
  if (at >= jpeg.size() || byte(at) != 0xff) return JpegStep::kBroken;
  while (at < jpeg.size() && byte(at) == 0xff) ++at;
  if (at >= jpeg.size()) return JpegStep::kBroken;
  const uint8_t marker = byte(at++);
  if (is_frame_header(marker) || marker == 0xda || marker == 0xd9) return JpegStep::kImage;
  // Markers without a length (restart markers, TEM, a stuffed zero) do not belong here.
  if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) return JpegStep::kBroken;
  if (at + 2 > jpeg.size()) return JpegStep::kBroken;
  const size_t length = (size_t{byte(at)} << 8) | byte(at + 1);
  if (length < 2 || at + length > jpeg.size()) return JpegStep::kBroken;
  segment.begin = begin;
  segment.marker = marker;
  segment.payload = jpeg.substr(at + 2, length - 2);
  segment.end = at + length;
  return JpegStep::kSegment;
}

// ---- JPEG 2000 ----

inline constexpr std::string_view kJp2Signature("\x00\x00\x00\x0c\x6a\x50\x20\x20\x0d\x0a\x87\x0a", 12);
inline constexpr uint8_t kJ2kMarker = 0xff;
inline constexpr uint8_t kStartOfCodestream = 0x4f;
inline constexpr uint8_t kStartOfTile = 0x90;
inline constexpr uint8_t kStartOfData = 0x93;
inline constexpr uint8_t kEndOfCodestream = 0xd9;
inline constexpr uint8_t kComment = 0x64;
inline constexpr size_t kStartOfTileLength = 12;  // marker, Lsot 10, Isot, Psot, TPsot, TNsot

// The unsigned big-endian number of `bytes` bytes (at most 8) at `at`; the caller has checked
// that they are in `data`.
inline uint64_t big_endian(std::string_view data, size_t at, size_t bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value = (value << 8) | static_cast<uint8_t>(data[at + i]);
  return value;
}

// The codestream marker at `at` of `data` (0xff then the code), or 0 when there is none before
// `end`.
inline uint8_t marker_at(std::string_view data, size_t at, size_t end) {
  if (at + 2 > end || static_cast<uint8_t>(data[at]) != kJ2kMarker) return 0;
  return static_cast<uint8_t>(data[at + 1]);
}

// The end of the codestream marker segment at `at` (marker, length, parameters), or 0 when it
// does not end by `end`.
inline size_t segment_end(std::string_view data, size_t at, size_t end) {
  if (at + 4 > end) return 0;
  const size_t length = big_endian(data, at + 2, 2);
  if (length < 2 || at + 2 + length > end) return 0;
  return at + 2 + length;
}

// A JP2 box: its type, the length field as written (0: to the end of the data, 1: a 64-bit
// length follows), the size of its header (8 or 16) and its whole length with the header.
struct Jp2Box {
  std::string_view type;
  uint64_t declared = 0;
  size_t header = 0;
  size_t length = 0;
};

// The box that begins at `at` of `data`, or nullopt when it does not end within `data`.
inline std::optional<Jp2Box> jp2_box_at(std::string_view data, size_t at) {
  if (at > data.size() || data.size() - at < 8) return std::nullopt;
  Jp2Box box;
  box.declared = big_endian(data, at, 4);
  box.type = data.substr(at + 4, 4);
  box.header = 8;
  uint64_t length = box.declared;
  if (box.declared == 1) {
    if (data.size() - at < 16) return std::nullopt;
    box.header = 16;
    length = big_endian(data, at + 8, 8);
  } else if (box.declared == 0) {
    length = data.size() - at;
  }
  if (length < box.header || length > data.size() - at) return std::nullopt;
  box.length = static_cast<size_t>(length);
  return box;
}

}  // namespace plain::image_segments
