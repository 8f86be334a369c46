/*
 * Checks the three tag readers on images and TIFF structures assembled in memory, without sample
 * files. The builders nest: IFDs are laid out into a TIFF structure, which is wrapped in a JPEG
 * segment; datasets go into resources, resources into segments; comment segments go into
 * tile-parts and codestreams, and those into boxes. The cases are tables of a name, an input and
 * the expected tags, run as parameterized tests. Whole vectors are compared, so the order of the
 * tags matters as much as their text, and a tag too many fails like a missing one.
 */
#include "plain/image_tags.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace plain {
// A failure shows the label and the value.
void PrintTo(const ImageTag& tag, std::ostream* os) { *os << tag.label << ": " << testing::PrintToString(tag.value); }
}  // namespace plain

namespace {

using namespace std::string_literals;
using plain::ImageTag;
using Tags = std::vector<ImageTag>;

// Takes the lowest `bytes` bytes of `value`, highest first: big_endian(0x1234, 2) gives 12 34.
// Higher bits are dropped silently, and `bytes` must not exceed 8, since a shift by 64 or more is
// undefined.
std::string big_endian(uint64_t value, size_t bytes) {
  std::string out(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<char>((value >> (8 * (bytes - 1 - i))) & 0xff);
  return out;
}

// `count` values under `label`: `prefix` and 0, `prefix` and 1, ...
Tags numbered(const std::string& label, const std::string& prefix, size_t count) {
  Tags tags(count);
  for (size_t i = 0; i < count; ++i) tags[i] = ImageTag{label, prefix + std::to_string(i)};
  return tags;
}

// `text` `count` times.
std::string repeated(const std::string& text, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += text;
  return out;
}

// ---- TIFF structures ----

// One IFD entry: its tag, type and count, and its value's bytes (already in the structure's
// byte order), or the index of the IFD it points to.
struct Field {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  std::string bytes;
  // -1 for a plain value. Otherwise `build` writes that IFD's offset and ignores `bytes`, which
  // must stay empty because both passes of `build` size the structure from it.
  int ifd = -1;
  uint32_t offset = 0;  // when nonzero, the offset written for a value longer than 4 bytes
};

// Links are indexes into the vector given to `build`, not offsets, so an IFD may point forward,
// backward or to itself.
struct Ifd {
  std::vector<Field> fields;
  int next = -1;      // the index of the next IFD of the chain
  // Changes the written count alone: the entries that follow are still those of `fields`, so the
  // structure can claim more than it holds.
  int declared = -1;  // when not -1, the entry count written instead of the true one
};

// Builds TIFF structures in one byte order: the header, then each IFD followed by its values
// that do not fit in an entry.
class Tiff {
 public:
  explicit Tiff(bool big) : big_(big) {}

  std::string u16(uint32_t value) const {
    std::string out = big_endian(value, 2);
    return big_ ? out : std::string(out.rbegin(), out.rend());
  }
  std::string u32(uint32_t value) const {
    std::string out = big_endian(value, 4);
    return big_ ? out : std::string(out.rbegin(), out.rend());
  }
  // The count includes the terminating NUL, as TIFF asks of ASCII values: "Leo" has count 4 and so
  // still fits in the entry, while "X100" takes 5 bytes and is stored after the IFD.
  Field ascii(uint16_t tag, const std::string& text) const {
    return Field{tag, 2, static_cast<uint32_t>(text.size() + 1), text + '\0'};
  }
  // Adds no NUL and takes the bytes as they are, whatever the byte order. `type` should be one
  // whose values take one byte, because the count is the number of bytes.
  Field undefined(uint16_t tag, const std::string& bytes, uint16_t type = 7) const {
    return Field{tag, type, static_cast<uint32_t>(bytes.size()), bytes};
  }
  // UTF-16 in this order, of the UTF-16 units `units`.
  std::string utf16(const std::u16string& units) const {
    // Writes no byte-order mark, so the reader has to rely on the structure's own order.
    std::string out;
    for (const char16_t unit : units) out += u16(unit);
    return out;
  }
  // Each pair becomes 8 bytes, numerator first, so the value never fits in the entry's four bytes.
  // A zero denominator is written as given.
  Field rationals(uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& values) const {
    std::string bytes;
    for (const auto& [numerator, denominator] : values) bytes += u32(numerator) + u32(denominator);
    return Field{tag, 5, static_cast<uint32_t>(values.size()), bytes};
  }
  Field pointer(uint16_t tag, int ifd) const { return Field{tag, 4, 1, "", ifd}; }

  // Works in two passes, because an entry or a chain link may name an IFD that comes later: the
  // first finds each IFD's offset, the second writes the bytes. Both must size an IFD alike, or
  // the offsets written would miss their targets.
  std::string build(const std::vector<Ifd>& ifds) const {
    std::vector<uint32_t> offsets;
    uint32_t at = 8;
    for (const Ifd& ifd : ifds) {
      offsets.push_back(at);
      // An IFD takes 2 bytes of count, 12 for each entry and 4 for the next offset; its long
      // values follow. With two entries and no long value that is 30 bytes, so a first IFD at 8
      // puts the second at 38.
      at += 2 + 12 * ifd.fields.size() + 4;
      for (const Field& field : ifd.fields) at += field.bytes.size() > 4 ? field.bytes.size() : 0;
    }
    std::string out = (big_ ? "MM"s : "II"s) + u16(42) + u32(8);
    for (size_t i = 0; i < ifds.size(); ++i) {
      const Ifd& ifd = ifds[i];
      // Where this IFD's first long value will land: just after its next offset, matching the
      // place where `values` is appended below.
      uint32_t value_at = offsets[i] + 2 + 12 * ifd.fields.size() + 4;
      std::string values;
      out += u16(ifd.declared >= 0 ? ifd.declared : ifd.fields.size());
      for (const Field& field : ifd.fields) {
        out += u16(field.tag) + u16(field.type) + u32(field.count);
        if (field.ifd >= 0) {
          out += u32(offsets[field.ifd]);
        } else if (field.bytes.size() <= 4) {
          // A short value sits at the start of the four-byte slot in either byte order, padded
          // with zeros after it.
          out += field.bytes + std::string(4 - field.bytes.size(), '\0');
        } else {
          out += u32(field.offset ? field.offset : value_at);
          // Advances by the true size even when a false offset or count was written, so the values
          // of later entries are still found.
          value_at += field.bytes.size();
          values += field.bytes;
        }
      }
      // An offset of 0 ends the chain. The long values come after this field, as the first pass
      // assumed.
      out += u32(ifd.next >= 0 ? offsets[ifd.next] : 0) + values;
    }
    return out;
  }

 private:
  bool big_;
};

struct ExifCase {
  const char* name;
  // A function rather than finished bytes, so that one description can be built in both byte
  // orders.
  std::function<std::string(const Tiff&)> make;
  Tags expected;
  // GoogleTest finds this by argument-dependent lookup, so a failing case is shown by its name
  // rather than as raw bytes.
  friend void PrintTo(const ExifCase& c, std::ostream* os) { *os << c.name; }
};

class ExifTags : public testing::TestWithParam<std::tuple<ExifCase, bool>> {};

TEST_P(ExifTags, ReadsTheTellingValuesInEitherByteOrder) {
  const auto& [c, big] = GetParam();
  EXPECT_EQ(plain::exif_tags(c.make(Tiff(big))), c.expected);
}

// GPS IFD fields: a coordinate's reference and its degrees, minutes and seconds.
std::vector<Field> position(const Tiff& t, const char* north_south, const char* east_west) {
  // The latitude is 48 + 51/60 + 30.24/3600 = 48.8584 and the longitude 2 + 17/60 + 40.2/3600 =
  // 2.2945. The seconds are held as 3024/100 and 402/10, which checks that denominators are
  // applied.
  return {t.ascii(0x0001, north_south), t.rationals(0x0002, {{48, 1}, {51, 1}, {3024, 100}}),
          t.ascii(0x0003, east_west), t.rationals(0x0004, {{2, 1}, {17, 1}, {402, 10}})};
}

Ifd gps_ifd(std::vector<Field> fields) { return Ifd{std::move(fields)}; }

const ExifCase kExifCases[] = {
    {"EveryTextLabel",
     [](const Tiff& t) {
       // A pointer entry just queues its IFD, so the Exif IFD's tags come after those of IFD0. "XP
       // author" is little-endian UTF-16 even in the big-endian run. The user comment ends in
       // spaces and NULs to check the cut and the trimming.
       return t.build({
           {{t.ascii(0x010e, "Sunset over the bay"), t.ascii(0x010f, "Canon"), t.ascii(0x0110, "EOS R5"),
             t.ascii(0x0131, "Adobe Photoshop 25.0"), t.ascii(0x0132, "2024:05:02 10:00:00"),
             t.ascii(0x013b, "Jane Doe"), t.ascii(0x013c, "JANE-LAPTOP"), t.ascii(0x8298, "(c) Jane Doe"),
             t.undefined(0x9c9d, "J\0a\0n\0e\0\0\0"s, 1), t.pointer(0x8769, 1)}},
           {{t.ascii(0x9003, "2024:05:01 18:30:00"), t.undefined(0x9286, "ASCII\0\0\0nice light  \0\0"s),
             t.ascii(0xa420, "F1E2D3C4B5A6"), t.ascii(0xa430, "Jane"), t.ascii(0xa431, "012345678"),
             t.ascii(0xa434, "RF24-70mm F2.8 L IS USM"), t.ascii(0xa435, "9876")}},
       });
     },
     {{"image description", "Sunset over the bay"}, {"make", "Canon"}, {"model", "EOS R5"},
      {"software", "Adobe Photoshop 25.0"}, {"date", "2024:05:02 10:00:00"}, {"artist", "Jane Doe"},
      {"host computer", "JANE-LAPTOP"}, {"copyright", "(c) Jane Doe"}, {"XP author", "Jane"},
      {"date taken", "2024:05:01 18:30:00"}, {"user comment", "nice light"}, {"unique id", "F1E2D3C4B5A6"},
      {"owner", "Jane"}, {"serial number", "012345678"}, {"lens", "RF24-70mm F2.8 L IS USM"},
      {"lens serial number", "9876"}}},
    {"TextIsCutAtItsFirstNulTrimmedAndMadeUtf8",
     [](const Tiff& t) {
       // \xe9 announces a three-byte sequence but a space follows, so it alone is replaced.
       // \xe2\x82 is a sequence missing its last byte; its two bytes are replaced one by one,
       // giving two U+FFFD. The value of three spaces is trimmed to nothing and gives no tag.
       return t.build({{{t.undefined(0x010f, "Nikon\0junk"s, 2), t.ascii(0x0110, "Caf\xe9 \xe2\x82"),
                         t.ascii(0x0131, "   "), t.undefined(0x013b, "Zo\xc3\xab"s, 1)}}});
     },
     {{"make", "Nikon"}, {"model", "Caf\uFFFD \uFFFD\uFFFD"}, {"artist", "Zo\u00eb"}}},
    {"UserCommentInUnicode",
     [](const Tiff& t) {
       // The emoji is the pair D83D DE00, joined as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
       // lone D800 is followed by "!", which is no low surrogate, so D800 becomes U+FFFD and "!"
       // is kept.
       return t.build({{{t.undefined(0x9286, "UNICODE\0"s + t.utf16(u"Gr\u00fc\u00dfe \U0001F600\xd800!"))}}});
     },
     {{"user comment", "Gr\u00fc\u00dfe \U0001F600\uFFFD!"}}},
    {"UserCommentOfUndefinedCodeAndBlankOnes",
     [](const Tiff& t) {
       // A code of eight NULs is read as UTF-8, like "ASCII". The other two values come out empty:
       // one holds just spaces, the other is shorter than the 8-byte code.
       return t.build({{{t.undefined(0x9286, "\0\0\0\0\0\0\0\0hello\0\0\0"s), t.undefined(0x9286, "ASCII\0\0\0    "s),
                         t.undefined(0x9286, "UNI"s)}}});
     },
     {{"user comment", "hello"}}},
    {"TextTagOfANumericTypeIsNotText",
     [](const Tiff& t) { return t.build({{{Field{0x010f, 3, 2, t.u16(1) + t.u16(2)}, t.ascii(0x0110, "D750")}}}); },
     {{"model", "D750"}}},
    {"GpsNorthWestWithAltitudeAndDate",
     [](const Tiff& t) {
       // The altitude reference is the byte 0, not the character '0'. The altitude 35500/1000
       // gives 35.5 m.
       std::vector<Field> gps = position(t, "N", "W");
       gps.push_back(t.undefined(0x0005, "\0"s, 1));
       gps.push_back(t.rationals(0x0006, {{35500, 1000}}));
       gps.push_back(t.ascii(0x001d, "2024:05:01"));
       return t.build({{{t.ascii(0x010f, "Apple"), t.pointer(0x8825, 1)}}, gps_ifd(gps)});
     },
     {{"make", "Apple"}, {"GPS position", "48.858400, -2.294500"}, {"GPS altitude", "35.5 m"},
      {"GPS date", "2024:05:01"}}},
    {"GpsSouthEastBelowSeaLevel",
     [](const Tiff& t) {
       std::vector<Field> gps = position(t, "S", "E");
       gps.push_back(t.undefined(0x0005, "\1"s, 1));
       gps.push_back(t.rationals(0x0006, {{12, 1}}));
       return t.build({{{t.pointer(0x8825, 1)}}, gps_ifd(gps)});
     },
     {{"GPS position", "-48.858400, 2.294500"}, {"GPS altitude", "-12.0 m"}}},
    {"GpsNorthEastInDegreesAlone",
     [](const Tiff& t) {
       // A coordinate may hold a single rational: 33856800/1000000 is 33.8568 degrees, with no
       // minutes or seconds to add.
       return t.build({{{t.pointer(0x8825, 1)}},
                       gps_ifd({t.ascii(0x0001, "N"), t.rationals(0x0002, {{33856800, 1000000}}),
                                t.ascii(0x0003, "E"), t.rationals(0x0004, {{151215300, 1000000}})})});
     },
     {{"GPS position", "33.856800, 151.215300"}}},
    {"GpsSouthWest",
     [](const Tiff& t) { return t.build({{{t.pointer(0x8825, 1)}}, gps_ifd(position(t, "S", "W"))}); },
     {{"GPS position", "-48.858400, -2.294500"}}},
    {"GpsZeroDenominatorSkipsItsValue",
     [](const Tiff& t) {
       // The seconds 0/0 void the whole latitude, not just its seconds, and without a latitude the
       // valid longitude is not given either. The altitude 35/0 is dropped too, while the date
       // still comes through.
       return t.build({{{t.pointer(0x8825, 1)}},
                       gps_ifd({t.ascii(0x0001, "N"), t.rationals(0x0002, {{48, 1}, {51, 1}, {0, 0}}),
                                t.ascii(0x0003, "E"), t.rationals(0x0004, {{2, 1}, {17, 1}, {40, 1}}),
                                t.rationals(0x0006, {{35, 0}}), t.ascii(0x001d, "2024:05:01")})});
     },
     {{"GPS date", "2024:05:01"}}},
    {"ChainThatLoops",
     [](const Tiff& t) {
       // The queue becomes 0, 2, 1, as entries are read before the link after them. IFD 2 points
       // back to IFD 0, already queued, and its link to itself is not followed because it was
       // reached as an Exif IFD. IFD 1 links to IFD 0 and adds nothing.
       return t.build({{{t.ascii(0x010f, "Sony"), t.pointer(0x8769, 2)}, 1},
                       {{t.ascii(0x0110, "thumbnail")}, 0},
                       {{t.ascii(0xa434, "FE 35mm"), t.pointer(0x8769, 0)}, 2}});
     },
     // IFD0, then the IFDs it names in their order (its Exif IFD, then the next of its chain).
     {{"make", "Sony"}, {"lens", "FE 35mm"}, {"model", "thumbnail"}}},
    {"AnEqualValueIsGivenOnce",
     [](const Tiff& t) {
       // Repeats are dropped across IFDs, not just within one; the second IFD's new model is still
       // read.
       return t.build({{{t.ascii(0x010f, "Sony")}, 1}, {{t.ascii(0x010f, "Sony"), t.ascii(0x0110, "A7")}}});
     },
     {{"make", "Sony"}, {"model", "A7"}}},
    {"ValuePastTheEndIsSkipped",
     [](const Tiff& t) {
       Field make = t.ascii(0x010f, "Fujifilm");
       // An offset beyond the structure: the entry is skipped and the loop goes on with the next
       // one.
       make.offset = 0xfffffff0;
       Field artist = t.ascii(0x013b, "Someone");
       artist.count = 0x40000000;  // far more bytes than the structure holds
       return t.build({{{make, artist, t.ascii(0x0110, "X100")}}});
     },
     {{"model", "X100"}}},
    {"EntryCountPastTheEnd",
     [](const Tiff& t) {
       // Both values fit in their entries, so the structure is 38 bytes long: 8 + 2 + 24 + 4. Cut
       // to 34, it has room for exactly two entries of the five declared, and no next offset.
       const std::string whole = t.build({{{t.ascii(0x010f, "Leo"), t.ascii(0x0110, "Q2")}, -1, 5}});
       return whole.substr(0, whole.size() - 4);  // the IFD ends after its second entry
     },
     {{"make", "Leo"}, {"model", "Q2"}}},
    {"ChainLongerThanTheLimit",
     [](const Tiff& t) {
       std::vector<Ifd> chain(12);
       for (int i = 0; i < 12; ++i) chain[i] = Ifd{{t.ascii(0x010f, "make " + std::to_string(i))}, i + 1};
       // The loop gave the last IFD a link to index 12, which does not exist; `build` would read
       // past its offsets.
       chain.back().next = -1;
       return t.build(chain);
     },
     numbered("make", "make ", plain::kMostIfds)},
    {"EntriesPastTheLimitGoUnread",
     [](const Tiff& t) {
       // The filler entries are SHORTs, which are passed over without being decoded, so it is the
       // limit on entries that stops the reader here, not the one on decoded values.
       std::vector<Field> fields(plain::kMostIfdEntries, Field{0x0100, 3, 1, t.u16(640)});
       fields.push_back(t.ascii(0x010f, "unread"));
       return t.build({{{t.ascii(0x0110, "read")}, 1}, {fields}});
     },
     {{"model", "read"}}},
    {"BlankValuesCountTowardsTheLimitOfDecoding",
     [](const Tiff& t) {
       // Each blank value gives no tag but uses up one decoding. The first IFD spends the whole
       // allowance, so the model in the next one is refused. This needs kMostTiffValues to be no
       // larger than kMostIfdEntries; otherwise some blank entries would go unread and leave
       // allowance over.
       return t.build({{std::vector<Field>(plain::kMostTiffValues, t.ascii(0x013b, "   ")), 1},
                       {{t.ascii(0x0110, "unread")}}});
     },
     {}},
    {"ValueCutAtTheLimit",
     [](const Tiff& t) {
       // Each \xe9 is an incomplete sequence that grows from one byte to the three of U+FFFD, so
       // the model's 3001 raw bytes would make 9001. The limit therefore has to apply to the UTF-8
       // written, not to the bytes read.
       return t.build({{{t.ascii(0x010f, std::string(5000, 'a')), t.ascii(0x0110, "x" + std::string(3000, '\xe9'))}}});
     },
     {{"make", std::string(plain::kMostValueBytes, 'a')},
      // 'x' and 1365 replacement characters of three bytes fill 4096 bytes; the next does not fit.
      {"model", "x" + repeated("\uFFFD", 1365)}}},
    {"NotATiff", [](const Tiff&) { return "XX\0*\0\0\0\x08"s; }, {}},
    {"TruncatedHeader", [](const Tiff& t) { return t.build({{{t.ascii(0x010f, "Canon")}}}).substr(0, 6); }, {}},
    {"FirstIfdPastTheEnd",
     [](const Tiff& t) {
       // Bytes 4 to 7 of the header hold the offset of IFD0; the rest of the structure stays
       // intact.
       std::string tiff = t.build({{{t.ascii(0x010f, "Canon")}}});
       return tiff.replace(4, 4, t.u32(0xfffffffe));
     },
     {}},
};

// Crosses every case with both byte orders. The suffix keeps the two runs apart, since GoogleTest
// requires unique test names made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ExifTags, testing::Combine(testing::ValuesIn(kExifCases), testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "BigEndian" : "LittleEndian");
                         });

// ---- JPEG ----

std::string segment(unsigned char marker, const std::string& payload) {
  // A segment's size counts its own two bytes but not the marker, hence the 2 added. The payload
  // can hold at most 65533 bytes.
  return std::string{'\xff', static_cast<char>(marker)} + big_endian(payload.size() + 2, 2) + payload;
}

std::string dataset(int record, int number, const std::string& value) {
  // `value` must stay under 0x8000 bytes: the top bit of the two-byte length marks an extended
  // dataset.
  return std::string{'\x1c', static_cast<char>(record), static_cast<char>(number)} + big_endian(value.size(), 2) + value;
}

// A Photoshop image resource: its id, a Pascal name padded to an even length, its data padded.
std::string resource(uint16_t id, const std::string& data, const std::string& name = "") {
  // The length byte counts towards the padding: an empty name takes 2 bytes, and "name" takes 5,
  // padded to 6. The data's size is written without its own padding byte, which the reader works
  // out again.
  std::string pascal = static_cast<char>(name.size()) + name;
  if (pascal.size() % 2) pascal += '\0';
  return "8BIM" + big_endian(id, 2) + pascal + big_endian(data.size(), 4) + data + (data.size() % 2 ? "\0"s : "");
}

std::string photoshop(const std::string& resources) { return segment(0xed, "Photoshop 3.0\0"s + resources); }

const std::string kStart = "\xff\xd8";
const std::string kApp0 = segment(0xe0, "JFIF\0\1\1"s);
const std::string kFrame = segment(0xc0, "frame header");
const std::string kScan = segment(0xda, "scan header") + "entropy-coded \xff\x00 data\xff\xd9"s;
// Ends in a newline and spaces on purpose: unlike text values, a packet must come back untrimmed.
// It has to be defined before kXmp, as these constants are initialized in the order they appear.
const std::string kPacket = "<?xpacket begin='\xef\xbb\xbf'?><x:xmpmeta xmlns:x='adobe:ns:meta/'/>\n   ";
const std::string kXmp = segment(0xe1, "http://ns.adobe.com/xap/1.0/\0"s + kPacket);
const std::string kExtendedXmp = segment(0xe1, "http://ns.adobe.com/xmp/extension/\0"s "0123456789abcdef<rest/>");

std::string exif_segment(const std::string& tiff) { return segment(0xe1, "Exif\0\0"s + tiff); }

const std::string kExifMake = exif_segment(Tiff(false).build({{{Tiff(false).ascii(0x010f, "Canon")}}}));

struct JpegCase {
  const char* name;
  std::string jpeg;
  Tags expected;
  friend void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.name; }
};

class JpegTags : public testing::TestWithParam<JpegCase> {};

// APP13 payloads are joined and read after the loop over the segments, so IPTC tags are expected
// last even when their segment comes before a comment or a packet.
TEST_P(JpegTags, ReadsTheSegmentsBeforeTheFrame) { EXPECT_EQ(plain::jpeg_tags(GetParam().jpeg), GetParam().expected); }

// Without a 1:90 dataset the values are Latin-1, so \xe9 becomes U+00E9. Datasets 1:0 and 2:0 have
// no label and give no tag, the two keywords give one tag each, and the caption loses its trailing
// spaces.
const std::string kEveryIptcDataset =
    dataset(1, 0, "\0\4"s) + dataset(2, 0, "\0\4"s) + dataset(2, 5, "Harbour") + dataset(2, 25, "sea") +
    dataset(2, 25, "boats") + dataset(2, 55, "20240501") + dataset(2, 80, "Jos\xe9") + dataset(2, 85, "Photographer") +
    dataset(2, 90, "Marseille") + dataset(2, 92, "Vieux-Port") + dataset(2, 95, "Provence") +
    dataset(2, 101, "France") + dataset(2, 110, "Agency") + dataset(2, 115, "Own work") +
    dataset(2, 116, "\xa9 2024 Jos\xe9") + dataset(2, 120, "Boats at dawn  ") + dataset(2, 122, "Editor");
const Tags kEveryIptcTag = {
    {"object name", "Harbour"}, {"keywords", "sea"}, {"keywords", "boats"}, {"date created", "20240501"},
    {"by-line", "Jos\u00e9"}, {"by-line title", "Photographer"}, {"city", "Marseille"},
    {"sub-location", "Vieux-Port"}, {"province", "Provence"}, {"country", "France"}, {"credit", "Agency"},
    {"source", "Own work"}, {"copyright notice", "\u00a9 2024 Jos\u00e9"}, {"caption", "Boats at dawn"},
    {"writer", "Editor"}};

// The first resource takes 20 bytes, so the second one's size field lies at 28 to 31. A case
// splits this string at 30, in the middle of that field, which can be read only if the payloads
// are joined before parsing.
const std::string kTwoResources =
    resource(0x03ed, "odd", "name") + resource(0x0404, dataset(2, 5, "Title") + dataset(2, 120, "Words"));

// 250 keywords: k0, k1, ...; after the EXIF's make, the first 199 of them fill the tags.
std::string many_keywords() {
  std::string iim;
  for (int i = 0; i < 250; ++i) iim += dataset(2, 25, "k" + std::to_string(i));
  return iim;
}
const std::string kManyKeywords = many_keywords();
Tags canon_and_keywords() {
  // One less than the limit, because the make takes the first place.
  Tags tags = numbered("keywords", "k", plain::kMostTags - 1);
  tags.insert(tags.begin(), ImageTag{"make", "Canon"});
  return tags;
}
const Tags kCanonAndKeywords = canon_and_keywords();

// In the extended dataset, 0x8004 says that the length itself takes four bytes, which then hold 5.
// The truncated dataset declares 7 bytes but has 3, so reading stops there and "Kept" remains.
// Bytes that are no segment end the reading as well, so the comment after "junk" is not expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegTags,
    testing::Values(
        JpegCase{"ExifIptcCommentAndXmp",
                 kStart + kApp0 + kExifMake + photoshop(resource(0x0404, dataset(2, 80, "Jane Doe"))) +
                     segment(0xfe, "Created with GIMP\0"s) + kXmp + kExtendedXmp + kFrame +
                     segment(0xfe, "after the frame") + kScan,
                 {{"make", "Canon"}, {"comment", "Created with GIMP"}, {"XMP", kPacket}, {"by-line", "Jane Doe"}}},
        JpegCase{"IptcInLatin1", kStart + photoshop(resource(0x0404, kEveryIptcDataset)) + kFrame, kEveryIptcTag},
        JpegCase{"IptcInUtf8",
                 kStart +
                     photoshop(resource(0x0404, dataset(1, 90, "\x1b%G") + dataset(2, 90, "Z\xc3\xbcrich") +
                                                    dataset(2, 80, "Bad \xe9"))) +
                     kFrame,
                 {{"city", "Z\u00fcrich"}, {"by-line", "Bad \uFFFD"}}},
        JpegCase{"IptcAfterOtherResourcesAndOverTwoSegments",
                 kStart + photoshop(kTwoResources.substr(0, 30)) + kApp0 + photoshop(kTwoResources.substr(30)) + kFrame,
                 {{"object name", "Title"}, {"caption", "Words"}}},
        JpegCase{"IptcExtendedLength",
                 kStart + photoshop(resource(0x0404, "\x1c\x02\x78\x80\x04"s + big_endian(5, 4) + "Large" +
                                                         dataset(2, 80, "After"))) +
                     kFrame,
                 {{"caption", "Large"}, {"by-line", "After"}}},
        JpegCase{"IptcTruncatedDataset",
                 kStart + photoshop(resource(0x0404, dataset(2, 80, "Kept") + dataset(2, 120, "Cut off").substr(0, 8))) +
                     kFrame,
                 {{"by-line", "Kept"}}},
        JpegCase{"TruncatedSegment", kStart + kExifMake + segment(0xfe, "lost comment").substr(0, 9),
                 {{"make", "Canon"}}},
        JpegCase{"GarbageBetweenSegments", kStart + segment(0xfe, "first") + "junk" + segment(0xfe, "second") + kFrame,
                 {{"comment", "first"}}},
        JpegCase{"NotAJpeg", "\x89PNG\r\n" + segment(0xfe, "comment"), {}},
        JpegCase{"ManyKeywordsStopAtTheLimit",
                 kStart + kExifMake + photoshop(resource(0x0404, kManyKeywords)) + kFrame,
                 kCanonAndKeywords}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- JPEG 2000 ----

std::string box(const std::string& type, const std::string& content) {
  // A box's size includes its own 8 bytes of size and type.
  return big_endian(content.size() + 8, 4) + type + content;
}

std::string tile_part(const std::string& header, const std::string& data) {
  const std::string body = header + "\xff\x93"s + data;
  // The size covers the whole tile-part, the 12 bytes written here included, because the reader
  // adds it to the tile-part's start to find the next one. For the "tile encoder" part below, the
  // body is 18 + 2 + 7 = 27 bytes, so 39 is written.
  return "\xff\x90\x00\x0a\x00\x00"s + big_endian(body.size() + 12, 4) + "\x00\x01"s + body;
}

const std::string kSignature = "\x00\x00\x00\x0c" "jP  \x0d\x0a\x87\x0a"s;
const std::string kFileType = box("ftyp", "jp2 \0\0\0\0jp2 "s);
const std::string kXmpUuid = "\xbe\x7a\xcf\xcb\x97\xa9\x42\xe8\x9c\x71\x99\x94\x91\xe3\xaf\xac"s;
// Covers both places where comments are read, the main header and a tile-part's header. The
// comment starting with 0 is binary and gives no tag.
const std::string kCodestream = "\xff\x4f"s + segment(0x51, "size") + segment(0x64, "\0\1Kakadu-v8.\xa9"s) +
                                segment(0x64, "\0\0binary"s) + segment(0x52, "coding") +
                                tile_part(segment(0x64, "\0\1tile encoder"s), "packets") + "\xff\xd9"s;
const Tags kCodestreamTags = {{"comment", "Kakadu-v8.\u00a9"}, {"comment", "tile encoder"}};

struct Jpeg2000Case {
  const char* name;
  std::string image;
  Tags expected;
  friend void PrintTo(const Jpeg2000Case& c, std::ostream* os) { *os << c.name; }
};

class Jpeg2000Tags : public testing::TestWithParam<Jpeg2000Case> {};

TEST_P(Jpeg2000Tags, ReadsTopLevelBoxesAndCodestreamComments) {
  EXPECT_EQ(plain::jpeg2000_tags(GetParam().image), GetParam().expected);
}

// The "xml " box nested in "jp2h" is not expected, as just top-level boxes are read. A box size of
// 1 puts the real size in eight bytes after the type, here 16 + 5 = 21; a size of 0 runs to the
// end of the file. Cutting 12 bytes off the codestream leaves 29 of the tile-part's 39, so it is
// refused before its comment is reached and the main header's comment remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, Jpeg2000Tags,
    testing::Values(
        Jpeg2000Case{"Jp2WithXmlXmpAndComments",
                     kSignature + kFileType + box("jp2h", box("xml ", "<nested/>")) + box("xml ", "<GeoJP2/>") +
                         box("uuid", kXmpUuid + kPacket) + box("uuid", std::string(16, 'u') + "other") +
                         box("jp2c", kCodestream),
                     {{"XMP", "<GeoJP2/>"}, {"XMP", kPacket}, kCodestreamTags[0], kCodestreamTags[1]}},
        Jpeg2000Case{"RawCodestream", kCodestream, kCodestreamTags},
        Jpeg2000Case{"ExtendedAndOpenEndedBoxes",
                     kSignature + big_endian(1, 4) + "xml " + big_endian(21, 8) + "<xml>" + big_endian(0, 4) + "jp2c" +
                         kCodestream,
                     {{"XMP", "<xml>"}, kCodestreamTags[0], kCodestreamTags[1]}},
        Jpeg2000Case{"BoxPastTheEnd", kSignature + box("xml ", "<a/>") + big_endian(400, 4) + "uuid" + kXmpUuid,
                     {{"XMP", "<a/>"}}},
        Jpeg2000Case{"CodestreamCutInItsTilePart", kCodestream.substr(0, kCodestream.size() - 12),
                     {kCodestreamTags[0]}},
        Jpeg2000Case{"NotAnImage", "not an image", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
