/*
 * Turns the raw bytes of a packet into UTF-8 in two steps: the first bytes choose an encoding,
 * then the decoder for that encoding checks and converts what follows the mark. The strict path
 * gives up with nullopt at the first fault. The replacing path tries the strict one first and,
 * when that fails, walks the bytes again as UTF-8 with the same sequence check. The UTF-16 and
 * UTF-32 decoders share one UTF-8 writer, which relies on them to have refused bad values.
 * Escaping for XML is a separate step for text that is to be written.
 */
#include "plain/xmp_text.h"

#include <cstdint>
#include <utility>

namespace plain {

namespace {

enum class Encoding { kUtf8, kUtf16Be, kUtf16Le, kUtf32Be, kUtf32Le };

// These values exist only to form UTF-16 pairs, so one that stands alone as a character is invalid
// in UTF-8 and UTF-32.
bool is_surrogate(uint32_t c) {
  return c >= 0xd800 && c <= 0xdfff;
}

// Checks nothing: the caller must pass a value up to 0x10ffff that is no surrogate. For example,
// 0xe9 becomes 0xc3 (0xc0 | 3) and 0xa9 (0x80 | 0x29).
void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// The length of the UTF-8 sequence (RFC 3629) at `i` of `text`, or 0 where none valid begins.
size_t sequence_length(std::string_view text, size_t i) {
  // Goes through uint8_t because a plain char may be signed, and bytes from 0x80 up would then be
  // negative.
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  size_t length = 0;
  uint32_t c = 0;
  // The smallest value that needs a sequence of this length; anything below it is overlong. The
  // bytes c0 bc decode to 0x3c, a "<" that one byte can hold, and are refused since 0x3c is below
  // 0x80.
  uint32_t least = 0;
  if (lead < 0x80) {
    return 1;
  } else if ((lead & 0xe0) == 0xc0) {
    length = 2, c = lead & 0x1f, least = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3, c = lead & 0x0f, least = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which reads up to `length` bytes. `i` is within the text, so the
  // subtraction cannot wrap.
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    c = (c << 6) | (byte(i + k) & 0x3f);
  }
  if (c < least || c > 0x10ffff || is_surrogate(c)) return 0;
  return length;
}

// `text` checked to be UTF-8 as Unicode defines it (RFC 3629).
std::optional<std::string> checked_utf8(std::string_view text) {
  // The step is the length of the sequence itself, at least 1 once the zero case has returned.
  for (size_t i = 0; i < text.size();) {
    const size_t length = sequence_length(text, i);
    if (length == 0) return std::nullopt;
    i += length;
  }
  return std::string(text);
}

// Decodes unit by unit and joins surrogate pairs. Empty text gives an empty string, not nullopt.
std::optional<std::string> from_utf16(std::string_view text, bool big_endian) {
  if (text.size() % 2 != 0) return std::nullopt;
  const auto unit = [&](size_t i) {
    const auto a = static_cast<uint8_t>(text[i]);
    const auto b = static_cast<uint8_t>(text[i + 1]);
    return big_endian ? uint32_t{a} << 8 | b : uint32_t{b} << 8 | a;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); i += 2) {
    uint32_t c = unit(i);
    // A low surrogate is valid only after a high one, and the pair branch below consumes those, so
    // one met here is unpaired.
    if (c >= 0xdc00 && c <= 0xdfff) return std::nullopt;
    if (c >= 0xd800 && c <= 0xdbff) {
      if (i + 4 > text.size()) return std::nullopt;
      const uint32_t low = unit(i + 2);
      if (low < 0xdc00 || low > 0xdfff) return std::nullopt;
      // Each half carries 10 bits above 0x10000: d83d de00 gives 0x10000 + (0x3d << 10) + 0x200 =
      // 0x1f600.
      c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
      // Skips the low half; the loop's own step skips the high one.
      i += 2;
    }
    append_utf8(out, c);
  }
  return out;
}

std::optional<std::string> from_utf32(std::string_view text, bool big_endian) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t c = 0;
    for (size_t k = 0; k < 4; ++k) {
      // Picks the most significant byte first in either order, so the shift below serves both.
      const auto b = static_cast<uint8_t>(text[big_endian ? i + k : i + 3 - k]);
      c = c << 8 | b;
    }
    if (c > 0x10ffff || is_surrogate(c)) return std::nullopt;
    append_utf8(out, c);
  }
  return out;
}

}  // namespace

std::optional<std::string> xmp_text(std::string_view packet) {
  Encoding encoding = Encoding::kUtf8;
  size_t mark = 0;
  const auto starts = [&](std::string_view prefix) { return packet.starts_with(prefix); };
  const auto zero = [&](size_t i) { return i < packet.size() && packet[i] == '\0'; };
  const auto some = [&](size_t i) { return i < packet.size() && packet[i] != '\0'; };
  using std::string_view_literals::operator""sv;
  // The UTF-32 little-endian mark begins with the UTF-16 one (ff fe), so the four-byte marks are
  // tested first. The sv suffix keeps the zero bytes, where a plain literal would end at the
  // first.
  if (starts("\x00\x00\xFE\xFF"sv)) {
    encoding = Encoding::kUtf32Be, mark = 4;
  } else if (starts("\xFF\xFE\x00\x00"sv)) {
    encoding = Encoding::kUtf32Le, mark = 4;
  } else if (starts("\xFE\xFF"sv)) {
    encoding = Encoding::kUtf16Be, mark = 2;
  } else if (starts("\xFF\xFE"sv)) {
    encoding = Encoding::kUtf16Le, mark = 2;
  } else if (starts("\xEF\xBB\xBF"sv)) {
    encoding = Encoding::kUtf8, mark = 3;
  } else if (zero(0) && zero(1) && zero(2) && some(3)) {
    encoding = Encoding::kUtf32Be;
  } else if (some(0) && zero(1) && zero(2) && zero(3)) {
    // Has to precede the UTF-16 little-endian test, which "<" followed by three zero bytes would
    // also pass.
    encoding = Encoding::kUtf32Le;
  } else if (zero(0) && some(1)) {
    encoding = Encoding::kUtf16Be;
  } else if (some(0) && zero(1)) {
    encoding = Encoding::kUtf16Le;
  }
  const std::string_view text = packet.substr(mark);
  switch (encoding) {
    case Encoding::kUtf16Be: return from_utf16(text, true);
    case Encoding::kUtf16Le: return from_utf16(text, false);
    case Encoding::kUtf32Be: return from_utf32(text, true);
    case Encoding::kUtf32Le: return from_utf32(text, false);
    case Encoding::kUtf8: break;
  }
  return checked_utf8(text);
}

std::string xmp_text_replacing(std::string_view packet) {
  if (std::optional<std::string> text = xmp_text(packet)) return *std::move(text);
  using std::string_view_literals::operator""sv;
  // Read as UTF-8 whatever encoding the strict path had chosen.
  const std::string_view text = packet.starts_with("\xEF\xBB\xBF"sv) ? packet.substr(3) : packet;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = sequence_length(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Moves on by one byte only, so the next byte gets its own chance to begin a sequence. A
      // cut-off e2 82 therefore gives two replacement characters.
      ++i;
    } else {
      out += text.substr(i, length);
      i += length;
    }
  }
  return out;
}

// Works in one pass over the input, so the "&" of an entity just written is not escaped again. The
// apostrophe is left alone, so an attribute value escaped here must stand in double quotes.
std::string xml_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace plain
