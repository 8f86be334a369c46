/*
 * Checks the strict decoder, the replacing decoder and the XML escaping against literal byte
 * strings. One sample text is spelled out in five encodings, with and without a byte-order mark,
 * and each spelling must decode to the same UTF-8. The faulty packets must give nullopt from the
 * strict decoder, while a few such packets must still give readable text from the replacing one.
 */
#include "plain/xmp_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace std::string_literals;

// A nullopt in `text` means that the packet must be refused; the empty packet instead expects an
// empty string.
struct TextCase {
  const char* name;
  std::string packet;
  std::optional<std::string> text;
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class XmpText : public testing::TestWithParam<TextCase> {};

TEST_P(XmpText, DecodesStrictly) {
  EXPECT_EQ(plain::xmp_text(GetParam().packet), GetParam().text);
}

// "<a>é😀</a>" in each encoding.
const std::string kText = "<a>\xc3\xa9\xf0\x9f\x98\x80</a>";
// The s suffix keeps the zero bytes; without it this literal would end before its first character.
// The emoji U+1F600 takes the pair d83d de00, the other characters one unit each.
const std::string kUtf16Be = "\0<\0a\0>\0\xe9\xd8\x3d\xde\x00\0<\0/\0a\0>"s;
const std::string kUtf16Le = "<\0a\0>\0\xe9\0\x3d\xd8\x00\xde<\0/\0a\0>\0"s;
// Here the emoji is one unit, 0001f600, with no surrogates.
const std::string kUtf32Be = "\0\0\0<\0\0\0a\0\0\0>\0\0\0\xe9\0\x01\xf6\x00\0\0\0<\0\0\0/\0\0\0a\0\0\0>"s;
const std::string kUtf32Le = "<\0\0\0a\0\0\0>\0\0\0\xe9\0\0\0\x00\xf6\x01\0<\0\0\0/\0\0\0a\0\0\0>\0\0\0"s;

// Most faults come after a valid "<", so that the encoding is recognised before the fault is met.
// The case with a leading space shows that the zero bytes tell the encoding, not the "<". The
// final function turns each case name into a test name, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmpText,
    testing::Values(
        TextCase{"Utf8", kText, kText},
        TextCase{"Utf8WithMark", "\xef\xbb\xbf" + kText, kText},
        TextCase{"Empty", "", ""},
        TextCase{"Utf16Be", kUtf16Be, kText},
        TextCase{"Utf16BeWithMark", "\xfe\xff" + kUtf16Be, kText},
        TextCase{"Utf16Le", kUtf16Le, kText},
        TextCase{"Utf16LeWithMark", "\xff\xfe" + kUtf16Le, kText},
        TextCase{"Utf32Be", kUtf32Be, kText},
        TextCase{"Utf32BeWithMark", "\0\0\xfe\xff"s + kUtf32Be, kText},
        TextCase{"Utf32Le", kUtf32Le, kText},
        TextCase{"Utf32LeWithMark", "\xff\xfe\0\0"s + kUtf32Le, kText},
        TextCase{"Utf16LeLeadingSpace", " \0<\0a\0/\0>\0"s, " <a/>"},
        TextCase{"Utf8Overlong", "<a>\xc0\xbc</a>", std::nullopt},
        TextCase{"Utf8Surrogate", "<a>\xed\xa0\x80</a>", std::nullopt},
        TextCase{"Utf8BeyondUnicode", "<a>\xf4\x90\x80\x80</a>", std::nullopt},
        TextCase{"Utf8Truncated", "<a>\xe2\x82", std::nullopt},
        TextCase{"Utf8StrayContinuation", "<a>\x80</a>", std::nullopt},
        TextCase{"Utf16UnpairedHigh", "<\0\x00\xd8X\0"s, std::nullopt},
        TextCase{"Utf16UnpairedLow", "<\0\x00\xdcX\0"s, std::nullopt},
        TextCase{"Utf16HighAtTheEnd", "<\0\x00\xd8"s, std::nullopt},
        TextCase{"Utf16OddLength", "<\0a"s, std::nullopt},
        TextCase{"Utf32Surrogate", "<\0\0\0\x00\xd8\0\0"s, std::nullopt},
        TextCase{"Utf32BeyondUnicode", "<\0\0\0\0\0\x11\0"s, std::nullopt},
        TextCase{"Utf32PartialUnit", "<\0\0\0a\0"s, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Each byte that begins no valid sequence gives its own U+FFFD. In 80 c0 bc the first is a stray
// continuation, c0 starts an overlong form and bc is then stray as well, hence three.
TEST(XmpTextReplacing, ReadsWhatStrictDecodingRefusesWithReplacementCharacters) {
  const std::string kReplacement = "\xef\xbf\xbd";
  struct Case {
    std::string packet, text;
  };
  const Case cases[] = {
      // What xmp_text() reads is read alike.
      {kUtf16Be, kText},
      {"\xef\xbb\xbf" + kText, kText},
      // A producer's byte-order mark cut short in the xpacket instruction: each stray byte one
      // replacement character, the rest as it stands.
      {"<?xpacket begin=\"\xef\xbb?\"?><a>\xc3\xa9</a>", "<?xpacket begin=\"" + kReplacement + kReplacement + "?\"?><a>\xc3\xa9</a>"},
      {"\xef\xbb\xbf<a>\x80\xc0\xbc</a>", "<a>" + kReplacement + kReplacement + kReplacement + "</a>"},
      {"<a>\xe2\x82", "<a>" + kReplacement + kReplacement},
  };
  for (const Case& c : cases) EXPECT_EQ(plain::xmp_text_replacing(c.packet), c.text);
}

// The apostrophe and the two bytes of the accented letter must pass through unchanged.
TEST(XmlEscaped, EscapesWhatXmlGivesAMeaning) {
  EXPECT_EQ(plain::xml_escaped("a&b<c>d\"e'f\xc3\xa9"), "a&amp;b&lt;c&gt;d&quot;e'f\xc3\xa9");
}

}  // namespace
