#include "plain/jpeg2000.h"

#include <cstdint>

namespace plain {

namespace {

constexpr std::string_view kSignatureBox("\x00\x00\x00\x0c\x6a\x50\x20\x20\x0d\x0a\x87\x0a", 12);
constexpr uint8_t kMarker = 0xff;
constexpr uint8_t kStartOfCodestream = 0x4f;
constexpr uint8_t kStartOfTile = 0x90;
constexpr uint8_t kStartOfData = 0x93;
constexpr uint8_t kEndOfCodestream = 0xd9;
constexpr uint8_t kComment = 0x64;
constexpr uint8_t kTilePartLengths = 0x55;
constexpr size_t kStartOfTileLength = 12;  // marker, Lsot 10, Isot, Psot, TPsot, TNsot

uint64_t big_endian(std::string_view data, size_t at, size_t bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value = (value << 8) | static_cast<uint8_t>(data[at + i]);
  return value;
}

void put_big_endian(std::string& out, size_t at, uint64_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((value >> (8 * (bytes - 1 - i))) & 0xff);
}

void append_big_endian(std::string& out, uint64_t value, size_t bytes) {
  out.append(bytes, '\0');
  put_big_endian(out, out.size() - bytes, value, bytes);
}

// The marker at `at` of `data` (0xff then the code), or 0 when there is none.
uint8_t marker_at(std::string_view data, size_t at, size_t end) {
  if (at + 2 > end || static_cast<uint8_t>(data[at]) != kMarker) return 0;
  return static_cast<uint8_t>(data[at + 1]);
}

// The end of the marker segment at `at` (marker, length, parameters), or 0 when it does not
// end by `end`.
size_t segment_end(std::string_view data, size_t at, size_t end) {
  if (at + 4 > end) return 0;
  const size_t length = big_endian(data, at + 2, 2);
  if (length < 2 || at + 2 + length > end) return 0;
  return at + 2 + length;
}

// The codestream `data` without its comment segments; sets `removed` when it had one. nullopt
// when it cannot be read whole.
std::optional<std::string> strip_codestream(std::string_view data, bool& removed) {
  if (marker_at(data, 0, data.size()) != kStartOfCodestream) return std::nullopt;
  std::string out(data.substr(0, 2));
  size_t at = 2;
  bool lengths_listed = false;
  // The main header: marker segments up to the first tile-part.
  for (;;) {
    const uint8_t marker = marker_at(data, at, data.size());
    if (marker == kStartOfTile) break;
    if (marker == 0) return std::nullopt;
    const size_t end = segment_end(data, at, data.size());
    if (end == 0) return std::nullopt;
    if (marker == kComment) {
      removed = true;
    } else {
      lengths_listed = lengths_listed || marker == kTilePartLengths;
      out.append(data.substr(at, end - at));
    }
    at = end;
  }
  // The tile-parts, each its start (with its length, Psot), its header, and its data.
  while (at < data.size()) {
    if (marker_at(data, at, data.size()) == kEndOfCodestream) {
      out.append(data.substr(at));
      return out;
    }
    if (marker_at(data, at, data.size()) != kStartOfTile || at + kStartOfTileLength > data.size() ||
        big_endian(data, at + 2, 2) != kStartOfTileLength - 2) {
      return std::nullopt;
    }
    const uint64_t length = big_endian(data, at + 6, 4);
    if (length != 0 && (length < kStartOfTileLength || length > data.size() - at)) return std::nullopt;
    const size_t tile_end = length == 0 ? data.size() : at + static_cast<size_t>(length);
    const size_t start = out.size();
    out.append(data.substr(at, kStartOfTileLength));
    size_t header = at + kStartOfTileLength;
    for (;;) {
      const uint8_t marker = marker_at(data, header, tile_end);
      if (marker == kStartOfData) break;
      if (marker == 0) return std::nullopt;
      const size_t end = segment_end(data, header, tile_end);
      if (end == 0) return std::nullopt;
      // With the tile-parts' lengths listed in the main header, no tile-part may change its own.
      if (marker == kComment && !lengths_listed) {
        removed = true;
      } else {
        out.append(data.substr(header, end - header));
      }
      header = end;
    }
    out.append(data.substr(header, tile_end - header));
    if (length != 0) put_big_endian(out, start + 6, out.size() - start, 4);
    at = tile_end;
  }
  return out;
}

bool only_describes(std::string_view type) { return type == "xml " || type == "uuid" || type == "uinf"; }

}  // namespace

std::optional<std::string> strip_jpeg2000_metadata(std::string_view data) {
  bool removed = false;
  if (!data.starts_with(kSignatureBox)) {
    std::optional<std::string> stripped = strip_codestream(data, removed);
    return removed ? stripped : std::nullopt;
  }
  std::string out;
  for (size_t at = 0; at < data.size();) {
    if (at + 8 > data.size()) return std::nullopt;
    const uint64_t declared = big_endian(data, at, 4);
    const std::string_view type = data.substr(at + 4, 4);
    size_t header = 8;
    uint64_t length = declared;
    if (declared == 1) {
      if (at + 16 > data.size()) return std::nullopt;
      header = 16;
      length = big_endian(data, at + 8, 8);
    } else if (declared == 0) {
      length = data.size() - at;
    }
    if (length < header || length > data.size() - at) return std::nullopt;
    const std::string_view box = data.substr(at, static_cast<size_t>(length));
    // A fragment table names offsets in the file, which removing a box before them would move.
    if (type == "ftbl") return std::nullopt;
    if (only_describes(type)) {
      removed = true;
    } else if (type == "jp2c") {
      bool comments = false;
      const std::optional<std::string> codestream = strip_codestream(box.substr(header), comments);
      if (codestream && comments) {
        removed = true;
        if (declared == 0) {
          append_big_endian(out, 0, 4);
          out.append(type);
        } else if (declared == 1 || codestream->size() + 8 > UINT32_MAX) {
          append_big_endian(out, 1, 4);
          out.append(type);
          append_big_endian(out, codestream->size() + 16, 8);
        } else {
          append_big_endian(out, codestream->size() + 8, 4);
          out.append(type);
        }
        out.append(*codestream);
      } else {
        out.append(box);
      }
    } else {
      out.append(box);
    }
    at += static_cast<size_t>(length);
  }
  if (!removed) return std::nullopt;
  return out;
}

}  // namespace plain
