/*
 * Rebuilds a JPEG 2000 image in two layers: strip_jpeg2000_metadata walks the top-level boxes of a
 * JP2 file, and strip_codestream walks the marker segments of a codestream, raw or taken from a
 * box. Both append what they keep to a fresh string and write new lengths where the content
 * shrank. Whether something was removed travels in a flag beside the result, so an unchanged input
 * gives nullopt and not a copy.
 */
#include "plain/jpeg2000.h"

#include <cstdint>

#include "plain/image_segments.h"

namespace plain {

namespace {

using image_segments::big_endian;
using image_segments::kComment;
using image_segments::kEndOfCodestream;
using image_segments::kStartOfCodestream;
using image_segments::kStartOfData;
using image_segments::kStartOfTile;
using image_segments::kStartOfTileLength;
using image_segments::marker_at;
using image_segments::segment_end;

constexpr uint8_t kTilePartLengths = 0x55;

// Overwrites bytes that must already exist in `out`, highest byte first: 300 in 4 bytes becomes 00
// 00 01 2c.
void put_big_endian(std::string& out, size_t at, uint64_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((value >> (8 * (bytes - 1 - i))) & 0xff);
}

void append_big_endian(std::string& out, uint64_t value, size_t bytes) {
  out.append(bytes, '\0');
  put_big_endian(out, out.size() - bytes, value, bytes);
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
    // Comparing with what is left, and not adding to `at` first, avoids overflow. The lower bound
    // makes sure that `at` moves on past the tile-part's start.
    if (length != 0 && (length < kStartOfTileLength || length > data.size() - at)) return std::nullopt;
    const size_t tile_end = length == 0 ? data.size() : at + static_cast<size_t>(length);
    // Offsets in `out` fall behind those in `data` once something is removed, so the place of this
    // tile-part's Psot has to be noted here.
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
    // From the start-of-data marker on, bytes are copied unread, so marker-like values among the
    // packets do no harm.
    out.append(data.substr(header, tile_end - header));
    // Psot sits 6 bytes in and counts from the tile-part's first byte: dropping a 15-byte comment
    // turns 100 into 85. A 0 stays, as the part still runs to the end.
    if (length != 0) put_big_endian(out, start + 6, out.size() - start, 4);
    at = tile_end;
  }
  // Reached without an end marker of its own, as when a last tile-part of length 0 has taken that
  // marker in with its data.
  return out;
}

bool only_describes(std::string_view type) { return type == "xml " || type == "uuid" || type == "uinf"; }

}  // namespace

std::optional<std::string> strip_jpeg2000_metadata(std::string_view data) {
  bool removed = false;
  if (!data.starts_with(image_segments::kJp2Signature)) {
    std::optional<std::string> stripped = strip_codestream(data, removed);
    // `removed` may be set before the walk fails further on; `stripped` is nullopt then, so a
    // failure never passes for a result.
    return removed ? stripped : std::nullopt;
  }
  std::string out;
  for (size_t at = 0; at < data.size();) {
    const std::optional<image_segments::Jp2Box> found = image_segments::jp2_box_at(data, at);
    if (!found) return std::nullopt;
    const std::string_view type = found->type;
    const uint64_t declared = found->declared;
    const size_t header = found->header;
    const size_t length = found->length;
    const std::string_view box = data.substr(at, length);
    // A fragment table names offsets in the file, which removing a box before them would move.
    if (type == "ftbl") return std::nullopt;
    if (only_describes(type)) {
      removed = true;
    } else if (type == "jp2c") {
      bool comments = false;
      // A codestream that cannot be read does not fail the file: its box is copied whole below.
      // `comments` is separate from `removed` because it may be set before such a failure.
      const std::optional<std::string> codestream = strip_codestream(box.substr(header), comments);
      if (codestream && comments) {
        removed = true;
        // The box keeps its way of giving its length. 0 still means up to the end, 1 puts an
        // 8-byte length after the type, and otherwise the length comes first in 4 bytes. The
        // header counts too: 1000 bytes of codestream give 1016 in the extended form and 1008 in
        // the short one.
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
    at += length;
  }
  if (!removed) return std::nullopt;
  return out;
}

}  // namespace plain
