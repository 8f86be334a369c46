/*
 * Builds small JPEG 2000 images out of strings and compares what strip_jpeg2000_metadata returns
 * with the expected bytes. The helpers nest: segment makes marker segments, tile_part puts them
 * before coded data, and box wraps content for a JP2 file. They work out their length fields
 * themselves, so an expected output built from fewer parts carries the shorter lengths that the
 * stripping has to write. One test covers inputs that change, the other inputs that must give
 * nullopt.
 */
#include "plain/jpeg2000.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace std::string_literals;

std::string big_endian(uint64_t value, size_t bytes) {
  std::string out(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<char>((value >> (8 * (bytes - 1 - i))) & 0xff);
  return out;
}

// The length counts its own two bytes but not the marker: the 12 bytes of "coding style" give a
// length of 14 and a segment of 16 bytes.
std::string segment(unsigned char marker, const std::string& parameters) {
  std::string out(1, '\xff');
  out.push_back(static_cast<char>(marker));
  return out + big_endian(parameters.size() + 2, 2) + parameters;
}

// A tile-part: its start with its length (or 0: to the end), its header segments, its data.
std::string tile_part(const std::string& header, const std::string& data, bool to_the_end = false) {
  const std::string body = header + "\xff\x93"s + data;
  // The 12 bytes are the start itself: marker, segment length and tile index of 2 bytes each, Psot
  // of 4, then two single bytes. An empty header with 10 bytes of data gives 2 + 10 + 12 = 24.
  const uint64_t length = to_the_end ? 0 : body.size() + 12;
  return "\xff\x90\x00\x0a\x00\x00"s + big_endian(length, 4) + "\x00\x01"s + body;
}

// The length includes the 8 bytes of length and type, so "ihdr" with the 12 bytes of "image
// header" says 20.
std::string box(const std::string& type, const std::string& content) {
  return big_endian(content.size() + 8, 4) + type + content;
}

const std::string kSoc = "\xff\x4f";
const std::string kSiz = segment(0x51, "image and tile size");
const std::string kCod = segment(0x52, "coding style");
const std::string kQcd = segment(0x5c, "quantization");
// The literal is split because \x01 would otherwise take the C that follows as another hex digit.
// The s suffix applies to the joined literal and keeps its leading zero byte.
const std::string kComment = segment(0x64, "\x00\x01"s "Created by OpenJPEG version 2.5.0");
const std::string kTileComment = segment(0x64, "\x00\x01"s "Kakadu-v8");
const std::string kTlm = segment(0x55, "tile-part lengths");
const std::string kEoc = "\xff\xd9";
// Holds marker values in the middle of the data, to show that the data is copied without being
// searched for segments.
const std::string kData = "coded \xff\x91 packets \xff\x92 bytes"s;

const std::string kSignature = "\x00\x00\x00\x0c" "jP  \x0d\x0a\x87\x0a"s;
const std::string kFileType = box("ftyp", "jp2 \0\0\0\0jp2 "s);
const std::string kHeader = box("jp2h", box("ihdr", "image header") + box("colr", "\x02\0\0ICC profile"s));
const std::string kXmp = box("uuid", "\xbe\x7a\xcf\xcb\x97\xa9\x42\xe8\x9c\x71\x99\x94\x91\xe3\xaf\xac<x:xmpmeta/>"s);
const std::string kXml = box("xml ", "<GeoJP2 author='someone'/>");
const std::string kUuidInfo = box("uinf", box("ulst", "\0\1uuid-of-16-bytes"s) + box("url ", "\0\0\0\0http://x.example/"s));

TEST(StripJpeg2000Metadata, RemovesWhatDescribesAndKeepsEveryOtherByte) {
  const std::string main = kSoc + kSiz + kCod + kQcd;
  const std::string codestream = kSoc + kSiz + kComment + kCod + kQcd + tile_part(kTileComment, kData) +
                                 tile_part("", kData) + kEoc;
  // tile_part works out Psot afresh, so this also checks the patched length, smaller by the 15
  // bytes of kTileComment in the first tile-part.
  const std::string stripped = main + tile_part("", kData) + tile_part("", kData) + kEoc;
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  // Two cases remove only a part: with the lengths listed, the main header's comment goes while
  // the tile-part's stays, and in the last case the XML box goes while the codestream, which ends
  // before a tile-part, keeps its comment.
  const Case cases[] = {
      {"raw codestream, comments in the main and a tile-part header", codestream, stripped},
      {"a last tile-part to the end", main + kComment + tile_part(kTileComment, kData + kEoc, true),
       main + tile_part("", kData + kEoc, true)},
      {"tile-parts' lengths listed: their comments stay", kSoc + kSiz + kTlm + kComment + tile_part(kTileComment, kData) + kEoc,
       kSoc + kSiz + kTlm + tile_part(kTileComment, kData) + kEoc},
      {"JP2 file: XMP, XML and UUID information boxes, and the codestream's comments",
       kSignature + kFileType + kHeader + kXmp + kXml + box("jp2c", codestream) + kUuidInfo,
       kSignature + kFileType + kHeader + box("jp2c", stripped)},
      {"JP2 file: a codestream box with an extended length",
       kSignature + kFileType + kHeader + big_endian(1, 4) + "jp2c" + big_endian(codestream.size() + 16, 8) + codestream,
       kSignature + kFileType + kHeader + big_endian(1, 4) + "jp2c" + big_endian(stripped.size() + 16, 8) + stripped},
      {"JP2 file: a last box to the end", kSignature + kFileType + kHeader + kXml + big_endian(0, 4) + "jp2c" + codestream,
       kSignature + kFileType + kHeader + big_endian(0, 4) + "jp2c" + stripped},
      {"JP2 file: a codestream that does not read whole stays as it is",
       kSignature + kFileType + kXml + box("jp2c", kSoc + kSiz + kComment), kSignature + kFileType + box("jp2c", kSoc + kSiz + kComment)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plain::strip_jpeg2000_metadata(c.input), c.expected);
    // Nothing is left to remove.
    EXPECT_EQ(plain::strip_jpeg2000_metadata(c.expected), std::nullopt);
  }
}

TEST(StripJpeg2000Metadata, LeavesAloneWhatItCannotReadWholeOrMustNotMove) {
  const std::string codestream = kSoc + kSiz + kComment + tile_part("", kData) + kEoc;
  // Several inputs hold a comment or an XML box that would go if the rest could be read, so their
  // nullopt shows that earlier removals are given up. Cutting 12 bytes takes the 2-byte end marker
  // and 10 bytes of the tile-part, leaving Psot pointing past the end. The last two boxes declare
  // 400 bytes, more than there are, and 3, less than their own header.
  const std::string cases[] = {
      "",
      "not an image",
      kSoc + kSiz + kCod + tile_part("", kData) + kEoc,  // nothing to remove
      codestream.substr(0, codestream.size() - 12),       // a tile-part cut short
      kSoc + segment(0x51, "x").substr(0, 5) + kComment,  // a segment longer than the data
      kSoc + kSiz + kComment + "\xff\x90\x00\x0a\x00\x00\x00\x00\x00\x02\x00\x01"s,  // Psot too short
      kSignature + kFileType + kXml + box("ftbl", "fragments") + box("jp2c", codestream),
      kSignature + kFileType + big_endian(400, 4) + "xml " + "short",
      kSignature + kFileType + big_endian(3, 4) + "xml ",
  };
  for (const std::string& input : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(plain::strip_jpeg2000_metadata(input), std::nullopt);
  }
}

}  // namespace
