/*
 * Runs strip_jpeg_metadata over a table of small images joined from made-up segments, and compares
 * the result with the expected bytes, or with nullopt where nothing may change. The payloads are
 * mostly plain text, as markers and lengths decide what is kept. A new case needs only another
 * JpegCase in the list.
 */
#include "plain/jpeg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

std::string segment(unsigned char marker, const std::string& payload) {
  // Counts its own two bytes but not the marker: the 12 bytes of "frame header" give 14, written
  // as 00 0e.
  const size_t length = payload.size() + 2;
  return std::string{'\xff', static_cast<char>(marker), static_cast<char>(length >> 8),
                     static_cast<char>(length & 0xff)} +
         payload;
}

const std::string kStart = "\xff\xd8";
const std::string kApp0 = segment(0xe0, "JFIF\0\1\1"s);
const std::string kExif = segment(0xe1, "Exif\0\0camera owner@example thumbnail"s);
const std::string kXmp = segment(0xe1, "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>"s);
const std::string kIcc = segment(0xe2, "ICC_PROFILE\0profile"s);
const std::string kDucky = segment(0xec, "Ducky quality");
// The escape \0 ends before the 8, which is no octal digit, so a zero byte and then "8BIM" follow
// the name.
const std::string kIptc = segment(0xed, "Photoshop 3.0\08BIM caption"s);
const std::string kAdobe = segment(0xee, "Adobe\0d\0\0\0\0\2"s);
const std::string kComment = segment(0xfe, "made by someone");
const std::string kTables = segment(0xdb, "quantization") + segment(0xc4, "huffman");
const std::string kFrame = segment(0xc0, "frame header");
const std::string kProgressive = segment(0xc2, "frame header");
// Comes after the frame header, so its stuffed 0xff 0x00 and the end marker are copied without
// being parsed.
const std::string kScan = segment(0xda, "scan header") + "entropy-coded \xff\x00 data\xff\xd9"s;

struct JpegCase {
  const char* name;
  std::string in;
  std::optional<std::string> out;
  // GoogleTest finds this through argument-dependent lookup and prints the name in place of the
  // image's bytes.
  friend void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.name; }
};

class StripJpegMetadata : public testing::TestWithParam<JpegCase> {};

TEST_P(StripJpegMetadata, DropsOnlyDescribingSegments) {
  EXPECT_EQ(plain::strip_jpeg_metadata(GetParam().in), GetParam().out);
}

// From LengthBelowTwo on, the inputs have a removable kExif ahead of the fault, so nullopt there
// means that a removal already made was given up. The names become part of the test names, so they
// must be unique and keep to letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripJpegMetadata,
    testing::Values(
        JpegCase{"EveryKind",
                 kStart + kApp0 + kExif + kXmp + kIcc + kDucky + kIptc + kAdobe + kComment + kTables +
                     kFrame + kScan,
                 kStart + kApp0 + kIcc + kAdobe + kTables + kFrame + kScan},
        JpegCase{"ProgressiveFrame", kStart + kComment + kProgressive + kScan,
                 kStart + kProgressive + kScan},
        JpegCase{"FillBytesBeforeMarkers", kStart + "\xff\xff" + kExif + "\xff" + kApp0 + kFrame + kScan,
                 kStart + "\xff" + kApp0 + kFrame + kScan},
        JpegCase{"AfterTheFrameHeaderAllStays", kStart + kExif + kFrame + kComment + kScan,
                 kStart + kFrame + kComment + kScan},
        JpegCase{"NothingToRemove", kStart + kApp0 + kIcc + kAdobe + kFrame + kScan, std::nullopt},
        JpegCase{"NotAJpeg", "\x89PNG\r\n" + kExif + kFrame, std::nullopt},
        JpegCase{"Empty", "", std::nullopt},
        JpegCase{"SegmentPastTheEnd", kStart + kExif.substr(0, 10), std::nullopt},
        JpegCase{"LengthBelowTwo", kStart + kExif + "\xff\xe0\x00\x01"s + kFrame,
                 std::nullopt},
        JpegCase{"NoFrameHeader", kStart + kExif + kApp0, std::nullopt},
        JpegCase{"GarbageBetweenSegments", kStart + kExif + "junk" + kFrame + kScan, std::nullopt},
        JpegCase{"RestartMarkerBeforeTheFrame", kStart + kExif + "\xff\xd0" + kFrame + kScan,
                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
