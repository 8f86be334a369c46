// The strict decoding of an XMP packet: it decodes exactly what the C library's iconv decodes
// strictly, in the encoding the packet's first bytes tell, and to the same text; what it returns
// is valid UTF-8 (read again as UTF-8 after a byte-order mark, it comes back unchanged), never
// more than twice as long as the packet.
#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "plain/xmp_text.h"

namespace {

// `bytes` converted from `from` to `to` by iconv, or nullopt where iconv finds a sequence
// invalid or incomplete, or a character that `to` cannot hold.
std::optional<std::string> converted(std::string_view bytes, const char* from, const char* to) {
  iconv_t converter = iconv_open(to, from);
  // iconv's own value for a failure.
  FUZZ_CHECK(converter != reinterpret_cast<iconv_t>(-1));  // NOLINT(performance-no-int-to-ptr)
  std::string out(bytes.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char* at = out.data();
  size_t out_left = out.size();
  const size_t done = iconv(converter, &in, &in_left, &at, &out_left);
  iconv_close(converter);
  if (done == static_cast<size_t>(-1) || in_left != 0) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

// `bytes` decoded from `encoding` to UTF-8 by iconv, by way of UTF-32, whose encoder takes only
// Unicode scalar values (no surrogate, nothing past U+10FFFF), as the decoding promises.
std::optional<std::string> by_iconv(std::string_view bytes, const char* encoding) {
  const auto scalars = converted(bytes, encoding, "UTF-32BE");
  return scalars ? converted(*scalars, "UTF-32BE", "UTF-8") : std::nullopt;
}

// The encoding and the length of the byte-order mark that the packet's first bytes tell, as
// XML 1.0 (appendix F) reads them; UTF-8 otherwise.
std::pair<const char*, size_t> told(std::string_view packet) {
  const auto zero = [&](size_t i) { return i < packet.size() && packet[i] == '\0'; };
  const auto some = [&](size_t i) { return i < packet.size() && packet[i] != '\0'; };
  using std::string_view_literals::operator""sv;
  if (packet.starts_with("\x00\x00\xFE\xFF"sv)) return {"UTF-32BE", 4};
  if (packet.starts_with("\xFF\xFE\x00\x00"sv)) return {"UTF-32LE", 4};
  if (packet.starts_with("\xFE\xFF"sv)) return {"UTF-16BE", 2};
  if (packet.starts_with("\xFF\xFE"sv)) return {"UTF-16LE", 2};
  if (packet.starts_with("\xEF\xBB\xBF"sv)) return {"UTF-8", 3};
  if (zero(0) && zero(1) && zero(2) && some(3)) return {"UTF-32BE", 0};
  if (some(0) && zero(1) && zero(2) && zero(3)) return {"UTF-32LE", 0};
  if (zero(0) && some(1)) return {"UTF-16BE", 0};
  if (some(0) && zero(1)) return {"UTF-16LE", 0};
  return {"UTF-8", 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view packet(reinterpret_cast<const char*>(data), size);
  const auto text = plain::xmp_text(packet);
  const auto [encoding, mark] = told(packet);
  FUZZ_CHECK(text == by_iconv(packet.substr(mark), encoding));
  if (text) {
    FUZZ_CHECK(text->size() <= 2 * size);
    FUZZ_CHECK(plain::xmp_text("\xef\xbb\xbf" + *text) == text);
  }
  // The lenient reading is the strict one where that reads, and at most three bytes a byte.
  const std::string replaced = plain::xmp_text_replacing(packet);
  FUZZ_CHECK(!text || replaced == *text);
  FUZZ_CHECK(replaced.size() <= 3 * size);
  return 0;
}
