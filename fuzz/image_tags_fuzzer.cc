// The reader of images' telling values, on the same bytes as a JPEG, a JPEG 2000 image and a
// TIFF structure: never reads past the data, and keeps its bounds: at most kMostTags tags, each
// with a known label and a value that is not empty and not given twice; a text value is
// well-formed UTF-8 of at most kMostValueBytes without trailing NULs or spaces, an XMP packet
// is bytes of the input of at most kMostPacketBytes. What strip_jpeg_metadata leaves of a JPEG
// tells nothing more, and what strip_jpeg2000_metadata leaves tells nothing the image did not.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/check.h"
#include "plain/image_tags.h"
#include "plain/jpeg.h"
#include "plain/jpeg2000.h"

namespace {

constexpr std::string_view kLabels[] = {
    "make", "model", "software", "artist", "copyright", "date", "date taken", "owner", "serial number", "lens",
    "lens serial number", "image description", "user comment", "host computer", "unique id", "XP author",
    "GPS position", "GPS altitude", "GPS date", "by-line", "by-line title", "credit", "source", "copyright notice",
    "writer", "caption", "date created", "city", "sub-location", "province", "country", "keywords", "object name",
    "comment", "XMP"};

// Well-formed UTF-8: no stray or missing continuation byte, no overlong form, no surrogate,
// nothing past U+10FFFF.
bool well_formed(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<uint8_t>(text[at]);
    size_t length = 1;
    uint32_t code = lead;
    if (lead >= 0xf8 || (lead >= 0x80 && lead < 0xc0)) return false;
    if (lead >= 0xf0) {
      length = 4;
      code = lead & 0x07;
    } else if (lead >= 0xe0) {
      length = 3;
      code = lead & 0x0f;
    } else if (lead >= 0xc0) {
      length = 2;
      code = lead & 0x1f;
    }
    if (text.size() - at < length) return false;
    for (size_t i = 1; i < length; ++i) {
      const auto next = static_cast<uint8_t>(text[at + i]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    at += length;
  }
  return true;
}

void check(const std::vector<plain::ImageTag>& tags, std::string_view input) {
  FUZZ_CHECK(tags.size() <= plain::kMostTags);
  std::set<std::pair<std::string, std::string>> seen;
  for (const plain::ImageTag& tag : tags) {
    FUZZ_CHECK(std::find(std::begin(kLabels), std::end(kLabels), tag.label) != std::end(kLabels));
    FUZZ_CHECK(!tag.value.empty());
    FUZZ_CHECK(seen.emplace(tag.label, tag.value).second);
    if (tag.label == "XMP") {
      FUZZ_CHECK(tag.value.size() <= plain::kMostPacketBytes);
      FUZZ_CHECK(input.find(tag.value) != std::string_view::npos);
    } else {
      FUZZ_CHECK(tag.value.size() <= plain::kMostValueBytes);
      FUZZ_CHECK(well_formed(tag.value));
      FUZZ_CHECK(tag.value.back() != ' ' && tag.value.back() != '\0');
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<plain::ImageTag> jpeg = plain::jpeg_tags(input);
  check(jpeg, input);
  check(plain::exif_tags(input), input);
  const std::vector<plain::ImageTag> jp2 = plain::jpeg2000_tags(input);
  check(jp2, input);

  if (const auto stripped = plain::strip_jpeg_metadata(input)) FUZZ_CHECK(plain::jpeg_tags(*stripped).empty());
  if (const auto stripped = plain::strip_jpeg2000_metadata(input); stripped && jp2.size() < plain::kMostTags) {
    for (const plain::ImageTag& tag : plain::jpeg2000_tags(*stripped)) {
      FUZZ_CHECK(std::find(jp2.begin(), jp2.end(), tag) != jp2.end());
    }
  }
  return 0;
}
