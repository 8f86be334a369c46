#include "plain/image_tags.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_set>

#include "plain/image_segments.h"

namespace plain {

namespace {

using namespace std::string_view_literals;

using image_segments::big_endian;
using image_segments::JpegSegment;
using image_segments::JpegStep;

constexpr std::string_view kExifSignature = "Exif\0\0"sv;
constexpr std::string_view kXmpSignature = "http://ns.adobe.com/xap/1.0/\0"sv;
constexpr std::string_view kPhotoshopSignature = "Photoshop 3.0\0"sv;
constexpr std::string_view kXmpUuid = "\xbe\x7a\xcf\xcb\x97\xa9\x42\xe8\x9c\x71\x99\x94\x91\xe3\xaf\xac"sv;
constexpr uint32_t kReplacement = 0xfffd;
// The bytes of a value looked at before its text is made: enough for kMostValueBytes of UTF-8
// from any encoding read here (each byte or UTF-16 unit gives at least one byte of UTF-8).
constexpr size_t kMostRawBytes = 2 * kMostValueBytes;

// The values found so far: none empty, none twice, at most kMostTags.
class Tags {
 public:
  // Adds `value` under `label` unless it is empty or already there. Returns false once there
  // are kMostTags values: the caller stops reading.
  bool add(std::string_view label, std::string value) {
    if (full()) return false;
    if (!value.empty() && seen_.insert(std::string(label) + '\0' + value).second) {
      tags_.push_back(ImageTag{std::string(label), std::move(value)});
    }
    return !full();
  }
  bool full() const { return tags_.size() >= kMostTags; }
  // Counts a TIFF entry's text value about to be decoded; false once kMostTiffValues have been.
  bool decode_tiff_value() {
    if (tiff_values_ == kMostTiffValues) return false;
    ++tiff_values_;
    return true;
  }
  std::vector<ImageTag> take() { return std::move(tags_); }

 private:
  std::vector<ImageTag> tags_;
  size_t tiff_values_ = 0;
  std::unordered_set<std::string> seen_;
};

// UTF-8 text of at most kMostValueBytes, made one character at a time.
class Text {
 public:
  // Appends the character `code` (a scalar value); false, appending nothing, once it does not
  // fit.
  bool put(uint32_t code) {
    char bytes[4];
    size_t size = 0;
    if (code < 0x80) {
      bytes[size++] = static_cast<char>(code);
    } else if (code < 0x800) {
      bytes[size++] = static_cast<char>(0xc0 | (code >> 6));
      bytes[size++] = static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
      bytes[size++] = static_cast<char>(0xe0 | (code >> 12));
      bytes[size++] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      bytes[size++] = static_cast<char>(0x80 | (code & 0x3f));
    } else {
      bytes[size++] = static_cast<char>(0xf0 | (code >> 18));
      bytes[size++] = static_cast<char>(0x80 | ((code >> 12) & 0x3f));
      bytes[size++] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      bytes[size++] = static_cast<char>(0x80 | (code & 0x3f));
    }
    return append(std::string_view(bytes, size));
  }
  // Appends `utf8` (whole characters); false, appending nothing, once it does not fit.
  bool append(std::string_view utf8) {
    if (utf8.size() > kMostValueBytes - out_.size()) return false;
    out_.append(utf8);
    return true;
  }
  // The text without its trailing NULs and spaces.
  std::string done() {
    const size_t last = out_.find_last_not_of(" \0"sv);
    out_.resize(last == std::string::npos ? 0 : last + 1);
    return std::move(out_);
  }

 private:
  std::string out_;
};

// The bytes of `raw` up to its first NUL.
std::string_view before_nul(std::string_view raw) { return raw.substr(0, raw.find('\0')); }

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0.
size_t utf8_sequence(std::string_view bytes) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;   // overlong
    if (lead == 0xed) high = 0x9f;  // surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;   // overlong
    if (lead == 0xf4) high = 0x8f;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  }
  return length;
}

// `raw` read as UTF-8, each byte that is not part of a well-formed sequence replaced.
std::string utf8_text(std::string_view raw) {
  raw = raw.substr(0, kMostRawBytes);
  Text text;
  for (size_t at = 0; at < raw.size();) {
    const size_t length = utf8_sequence(raw.substr(at));
    if (length == 0 ? !text.put(kReplacement) : !text.append(raw.substr(at, length))) break;
    at += length == 0 ? 1 : length;
  }
  return text.done();
}

// `raw` read as Latin-1 (ISO 8859-1).
std::string latin1_text(std::string_view raw) {
  raw = raw.substr(0, kMostRawBytes);
  Text text;
  for (const char c : raw) {
    if (!text.put(static_cast<uint8_t>(c))) break;
  }
  return text.done();
}

// `raw` read as UTF-16 in the byte order `big`, up to its first U+0000; an unpaired surrogate
// is replaced, an odd last byte dropped.
std::string utf16_text(std::string_view raw, bool big) {
  raw = raw.substr(0, 2 * kMostRawBytes);
  const auto unit = [&](size_t at) -> uint32_t {
    const auto first = static_cast<uint8_t>(raw[at]);
    const auto second = static_cast<uint8_t>(raw[at + 1]);
    return big ? (uint32_t{first} << 8) | second : (uint32_t{second} << 8) | first;
  };
  Text text;
  for (size_t at = 0; at + 2 <= raw.size(); at += 2) {
    uint32_t code = unit(at);
    if (code == 0) break;
    if (code >= 0xd800 && code <= 0xdbff && at + 4 <= raw.size() && unit(at + 2) >= 0xdc00 &&
        unit(at + 2) <= 0xdfff) {
      code = 0x10000 + ((code - 0xd800) << 10) + (unit(at + 2) - 0xdc00);
      at += 2;
    } else if (code >= 0xd800 && code <= 0xdfff) {
      code = kReplacement;
    }
    if (!text.put(code)) break;
  }
  return text.done();
}

// `raw` as an XMP packet's value: its bytes as they are, cut at kMostPacketBytes.
std::string packet(std::string_view raw) { return std::string(raw.substr(0, kMostPacketBytes)); }

// Decimal text of `value` rounded to `decimals` (at most 6) places, without the locale.
std::string fixed(double value, int decimals) {
  uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // Every value here is below 2^33 (a 32-bit numerator over a denominator of at least 1, and
  // its sixtieths), so its scaled magnitude fits in 64 bits and in a double's exact integers.
  const auto units = static_cast<uint64_t>(std::llround(std::fabs(value) * static_cast<double>(scale)));
  std::string fraction = std::to_string(units % scale);
  fraction.insert(0, static_cast<size_t>(decimals) - fraction.size(), '0');
  return (value < 0 && units != 0 ? "-" : "") + std::to_string(units / scale) + (decimals ? "." : "") + fraction;
}

// ---- TIFF (EXIF) ----

enum class IfdKind { kImage, kExif, kGps };

// Where an IFD is, and which tags it holds.
struct PendingIfd {
  uint32_t offset;
  IfdKind kind;
};

// One entry's value: its type, its count, its bytes (within the structure).
struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  std::string_view bytes;
};

// The labels of the TIFF and Exif tags read as text.
std::string_view text_label(uint16_t tag) {
  switch (tag) {
    case 0x010e: return "image description";
    case 0x010f: return "make";
    case 0x0110: return "model";
    case 0x0131: return "software";
    case 0x0132: return "date";
    case 0x013b: return "artist";
    case 0x013c: return "host computer";
    case 0x8298: return "copyright";
    case 0x9003: return "date taken";
    case 0xa420: return "unique id";
    case 0xa430: return "owner";
    case 0xa431: return "serial number";
    case 0xa434: return "lens";
    case 0xa435: return "lens serial number";
    default: return {};
  }
}

// The size of one value of a TIFF type, or 0 for a type not known.
uint64_t type_size(uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;   // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                   // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4; // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: return 8;         // RATIONAL, SRATIONAL, DOUBLE
    default: return 0;
  }
}

// What the GPS IFD says, gathered before it is written.
struct Gps {
  std::optional<double> latitude;
  std::optional<double> longitude;
  bool south = false;
  bool west = false;
  std::optional<double> altitude;
  bool below_sea_level = false;
  std::string date;
};

class Tiff {
 public:
  Tiff(std::string_view data, Tags& tags) : data_(data), tags_(tags) {}

  // Reads every IFD it reaches into the tags (see exif_tags).
  void read() {
    if (data_.size() < 8) return;
    if (data_.starts_with("MM")) {
      big_ = true;
    } else if (!data_.starts_with("II")) {
      return;
    }
    if (u16(2) != 42) return;
    pending_.push_back(PendingIfd{u32(4), IfdKind::kImage});
    // pending_ grows as IFDs name others, never past kMostIfds, never with an offset twice.
    for (size_t i = 0; i < pending_.size() && !tags_.full(); ++i) read_ifd(pending_[i]);
  }

 private:
  uint32_t u16(size_t at) const {
    const auto a = static_cast<uint8_t>(data_[at]);
    const auto b = static_cast<uint8_t>(data_[at + 1]);
    return big_ ? (uint32_t{a} << 8) | b : (uint32_t{b} << 8) | a;
  }
  uint32_t u32(size_t at) const {
    return big_ ? (u16(at) << 16) | u16(at + 2) : (u16(at + 2) << 16) | u16(at);
  }

  // Queues the IFD at `offset` unless it is queued already or kMostIfds are.
  void queue(uint32_t offset, IfdKind kind) {
    if (offset == 0 || pending_.size() >= kMostIfds) return;
    for (const PendingIfd& ifd : pending_) {
      if (ifd.offset == offset) return;
    }
    pending_.push_back(PendingIfd{offset, kind});
  }

  void read_ifd(PendingIfd ifd) {
    const size_t size = data_.size();
    if (ifd.offset > size || size - ifd.offset < 2) return;
    const size_t count = u16(ifd.offset);
    const size_t first = size_t{ifd.offset} + 2;
    const size_t fitting = (size - first) / 12;
    const size_t reading = std::min({count, fitting, kMostIfdEntries});
    Gps gps;
    for (size_t i = 0; i < reading; ++i) {
      const size_t at = first + 12 * i;
      Entry entry{static_cast<uint16_t>(u16(at)), static_cast<uint16_t>(u16(at + 2)), u32(at + 4), {}};
      const uint64_t length = type_size(entry.type) * entry.count;
      if (type_size(entry.type) == 0) continue;
      if (length <= 4) {
        entry.bytes = data_.substr(at + 8, length);
      } else {
        const uint32_t offset = u32(at + 8);
        if (offset > size || length > size - offset) continue;  // past the end: not read
        entry.bytes = data_.substr(offset, length);
      }
      if (ifd.kind == IfdKind::kGps) {
        read_gps_entry(entry, gps);
      } else if (!read_entry(entry)) {
        return;
      }
    }
    if (ifd.kind == IfdKind::kGps) {
      write_gps(gps);
      return;
    }
    // The next IFD of the chain, when the entries and the offset after them are all there.
    if (ifd.kind == IfdKind::kImage && count <= fitting && size - first - 12 * count >= 4) {
      queue(u32(first + 12 * count), IfdKind::kImage);
    }
  }

  // Reads an entry of IFD0's chain or of the Exif IFD; false once the tags are full.
  bool read_entry(const Entry& entry) {
    const bool pointer = (entry.type == 4 || entry.type == 13) && entry.count == 1;
    if (entry.tag == 0x8769 && pointer) {
      queue(u32_of(entry.bytes), IfdKind::kExif);
      return true;
    }
    if (entry.tag == 0x8825 && pointer) {
      queue(u32_of(entry.bytes), IfdKind::kGps);
      return true;
    }
    if (type_size(entry.type) != 1) return true;
    const std::string_view label = text_label(entry.tag);
    if (entry.tag != 0x9286 && entry.tag != 0x9c9d && label.empty()) return true;
    if (!tags_.decode_tiff_value()) return false;
    if (entry.tag == 0x9286) return tags_.add("user comment", user_comment(entry.bytes));
    if (entry.tag == 0x9c9d) return tags_.add("XP author", utf16_text(entry.bytes, false));
    return tags_.add(label, utf8_text(before_nul(entry.bytes.substr(0, kMostRawBytes))));
  }

  uint32_t u32_of(std::string_view bytes) const {
    return u32(static_cast<size_t>(bytes.data() - data_.data()));
  }

  // UserComment: an 8-byte character code, then the text.
  std::string user_comment(std::string_view bytes) const {
    if (bytes.size() < 8) return {};
    const std::string_view text = bytes.substr(8);
    if (!bytes.starts_with("UNICODE\0"sv)) return utf8_text(before_nul(text.substr(0, kMostRawBytes)));
    if (text.starts_with("\xfe\xff"sv)) return utf16_text(text.substr(2), true);
    if (text.starts_with("\xff\xfe"sv)) return utf16_text(text.substr(2), false);
    return utf16_text(text, big_);
  }

  // Degrees from up to three RATIONALs (degrees, minutes, seconds); nullopt when one has a zero
  // denominator, or the entry holds none.
  std::optional<double> degrees(const Entry& entry) const {
    if (entry.type != 5 || entry.count == 0) return std::nullopt;
    double sum = 0;
    double unit = 1;
    for (size_t i = 0; i < std::min<size_t>(entry.count, 3); ++i) {
      const std::optional<double> part = rational(entry.bytes, i);
      if (!part) return std::nullopt;
      sum += *part / unit;
      unit *= 60;
    }
    return sum;
  }

  // The `index`th RATIONAL of `bytes` (which holds it), or nullopt with a zero denominator.
  std::optional<double> rational(std::string_view bytes, size_t index) const {
    const size_t at = static_cast<size_t>(bytes.data() - data_.data()) + 8 * index;
    const uint32_t denominator = u32(at + 4);
    if (denominator == 0) return std::nullopt;
    return static_cast<double>(u32(at)) / denominator;
  }

  void read_gps_entry(const Entry& entry, Gps& gps) {
    const bool text = type_size(entry.type) == 1 && !entry.bytes.empty();
    switch (entry.tag) {
      case 0x0001: gps.south = text && entry.bytes[0] == 'S'; break;
      case 0x0002: gps.latitude = degrees(entry); break;
      case 0x0003: gps.west = text && entry.bytes[0] == 'W'; break;
      case 0x0004: gps.longitude = degrees(entry); break;
      case 0x0005: gps.below_sea_level = text && entry.bytes[0] == 1; break;
      case 0x0006:
        gps.altitude = entry.type == 5 && entry.count >= 1 ? rational(entry.bytes, 0) : std::nullopt;
        break;
      case 0x001d:
        if (text && tags_.decode_tiff_value()) gps.date = utf8_text(before_nul(entry.bytes.substr(0, kMostRawBytes)));
        break;
      default: break;
    }
  }

  void write_gps(const Gps& gps) {
    if (gps.latitude && gps.longitude) {
      tags_.add("GPS position", fixed(gps.south ? -*gps.latitude : *gps.latitude, 6) + ", " +
                                    fixed(gps.west ? -*gps.longitude : *gps.longitude, 6));
    }
    if (gps.altitude) tags_.add("GPS altitude", fixed(gps.below_sea_level ? -*gps.altitude : *gps.altitude, 1) + " m");
    tags_.add("GPS date", gps.date);
  }

  std::string_view data_;
  Tags& tags_;
  bool big_ = false;
  std::vector<PendingIfd> pending_;
};

// ---- IPTC ----

std::string_view iptc_label(uint8_t dataset) {
  switch (dataset) {
    case 5: return "object name";
    case 25: return "keywords";
    case 55: return "date created";
    case 80: return "by-line";
    case 85: return "by-line title";
    case 90: return "city";
    case 92: return "sub-location";
    case 95: return "province";
    case 101: return "country";
    case 110: return "credit";
    case 115: return "source";
    case 116: return "copyright notice";
    case 120: return "caption";
    case 122: return "writer";
    default: return {};
  }
}

// The IPTC-IIM datasets `iim`: record 2's values, in Latin-1 unless record 1's coded character
// set (1:90) says UTF-8.
void read_iptc(std::string_view iim, Tags& tags) {
  struct Found {
    std::string_view label;
    std::string_view value;
  };
  std::vector<Found> found;
  bool utf8 = false;
  for (size_t at = 0; iim.size() - at >= 5 && found.size() < kMostTags;) {
    if (iim[at] != 0x1c) break;
    const auto record = static_cast<uint8_t>(iim[at + 1]);
    const auto dataset = static_cast<uint8_t>(iim[at + 2]);
    uint64_t length = big_endian(iim, at + 3, 2);
    at += 5;
    if (length & 0x8000) {  // an extended dataset: the length's own length, then the length
      const size_t bytes = length & 0x7fff;
      if (bytes == 0 || bytes > 4 || iim.size() - at < bytes) break;
      length = big_endian(iim, at, bytes);
      at += bytes;
    }
    if (length > iim.size() - at) break;
    const std::string_view value = iim.substr(at, static_cast<size_t>(length));
    at += static_cast<size_t>(length);
    if (record == 1 && dataset == 90) utf8 = value.find("\x1b%G") != std::string_view::npos;
    if (record == 2 && !iptc_label(dataset).empty()) found.push_back(Found{iptc_label(dataset), value});
  }
  for (const Found& each : found) {
    if (!tags.add(each.label, utf8 ? utf8_text(each.value) : latin1_text(each.value))) return;
  }
}

// Photoshop's image resource blocks `blocks`: the IPTC-IIM of each 8BIM resource 0x0404.
void read_photoshop(std::string_view blocks, Tags& tags) {
  const size_t size = blocks.size();
  for (size_t at = 0; size - at >= 12 && !tags.full();) {
    // Signature, resource id, a Pascal name padded to an even length, the data's size, the data
    // padded to an even length.
    const std::string_view signature = blocks.substr(at, 4);
    const uint64_t id = big_endian(blocks, at + 4, 2);
    const size_t name = (1 + static_cast<size_t>(static_cast<uint8_t>(blocks[at + 6])) + 1) & ~size_t{1};
    const size_t length_at = at + 6 + name;
    if (length_at > size || size - length_at < 4) return;
    const uint64_t length = big_endian(blocks, length_at, 4);
    const size_t data_at = length_at + 4;
    if (length > size - data_at) return;
    if (signature == "8BIM" && id == 0x0404) read_iptc(blocks.substr(data_at, static_cast<size_t>(length)), tags);
    const uint64_t padded = length + (length & 1);
    if (padded >= size - data_at) return;
    at = data_at + static_cast<size_t>(padded);
  }
}

// ---- JPEG 2000 ----

// The codestream `data`'s Latin-1 comments, in its main header and its tile-parts' headers, up
// to the first fault.
void read_codestream(std::string_view data, Tags& tags) {
  using namespace image_segments;
  const auto comment = [&](size_t at, size_t end) {
    // Rcom (1: Latin-1 text; 0: binary), then the comment.
    const std::string_view parameters = data.substr(at + 4, end - at - 4);
    if (parameters.size() >= 2 && big_endian(parameters, 0, 2) == 1) {
      return tags.add("comment", latin1_text(parameters.substr(2)));
    }
    return true;
  };
  if (marker_at(data, 0, data.size()) != kStartOfCodestream) return;
  size_t at = 2;
  for (;;) {
    const uint8_t marker = marker_at(data, at, data.size());
    if (marker == kStartOfTile) break;
    const size_t end = segment_end(data, at, data.size());
    if (marker == 0 || end == 0) return;
    if (marker == kComment && !comment(at, end)) return;
    at = end;
  }
  while (at < data.size()) {
    if (marker_at(data, at, data.size()) != kStartOfTile || data.size() - at < kStartOfTileLength ||
        big_endian(data, at + 2, 2) != kStartOfTileLength - 2) {
      return;
    }
    const uint64_t length = big_endian(data, at + 6, 4);
    if (length != 0 && (length < kStartOfTileLength || length > data.size() - at)) return;
    const size_t tile_end = length == 0 ? data.size() : at + static_cast<size_t>(length);
    for (size_t header = at + kStartOfTileLength;;) {
      const uint8_t marker = marker_at(data, header, tile_end);
      if (marker == kStartOfData) break;
      const size_t end = segment_end(data, header, tile_end);
      if (marker == 0 || end == 0) return;
      if (marker == kComment && !comment(header, end)) return;
      header = end;
    }
    at = tile_end;
  }
}

}  // namespace

std::vector<ImageTag> exif_tags(std::string_view tiff) {
  Tags tags;
  Tiff(tiff, tags).read();
  return tags.take();
}

std::vector<ImageTag> jpeg_tags(std::string_view jpeg) {
  if (!image_segments::is_jpeg(jpeg)) return {};
  Tags tags;
  std::string photoshop;  // the APP13 segments' resource blocks, joined
  for (size_t at = 2; !tags.full();) {
    JpegSegment segment;
    if (image_segments::jpeg_segment_at(jpeg, at, segment) != JpegStep::kSegment) break;
    const std::string_view payload = segment.payload;
    if (segment.marker == 0xe1 && payload.starts_with(kExifSignature)) {
      Tiff(payload.substr(kExifSignature.size()), tags).read();
    } else if (segment.marker == 0xe1 && payload.starts_with(kXmpSignature)) {
      tags.add("XMP", packet(payload.substr(kXmpSignature.size())));
    } else if (segment.marker == 0xed && payload.starts_with(kPhotoshopSignature)) {
      photoshop.append(payload.substr(kPhotoshopSignature.size()));
    } else if (segment.marker == 0xfe) {
      tags.add("comment", utf8_text(payload));
    }
    at = segment.end;
  }
  read_photoshop(photoshop, tags);
  return tags.take();
}

std::vector<ImageTag> jpeg2000_tags(std::string_view jp2) {
  Tags tags;
  if (!jp2.starts_with(image_segments::kJp2Signature)) {
    read_codestream(jp2, tags);
    return tags.take();
  }
  for (size_t at = 0; at < jp2.size() && !tags.full();) {
    const std::optional<image_segments::Jp2Box> box = image_segments::jp2_box_at(jp2, at);
    if (!box) break;
    const std::string_view content = jp2.substr(at + box->header, box->length - box->header);
    if (box->type == "xml ") {
      tags.add("XMP", packet(content));
    } else if (box->type == "uuid" && content.starts_with(kXmpUuid)) {
      tags.add("XMP", packet(content.substr(kXmpUuid.size())));
    } else if (box->type == "jp2c") {
      read_codestream(content, tags);
    }
    at += box->length;
  }
  return tags.take();
}

}  // namespace plain
