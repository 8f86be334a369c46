/*
 * Feeds parse_xmp() packets that it must accept or turn into None, and checks the length limit
 * read from pypdf. The refusals come from different places: the handler that parse_xmp() installs,
 * pypdf's own limits, and expat itself.
 */
#include "pdfbridge/xmp.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/support.h"

namespace {

namespace py = pybind11;

struct ParseCase {
  const char* name;
  std::string text;
  bool parsed;
  // googletest finds this by argument-dependent lookup and prints the case's name in place of its
  // raw bytes.
  friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class ParseXmp : public testing::TestWithParam<ParseCase> {};

// Pins what the clearing relies on from pypdf's private XMP builder.
TEST_P(ParseXmp, ParsesOnlyWhatCanBeReadSafely) {
  py::object document = pdfbridge::parse_xmp(py::str(GetParam().text));
  EXPECT_EQ(!document.is_none(), GetParam().parsed);
  if (GetParam().parsed) {
    // localName leaves out the prefix, so "x:xmpmeta" compares as "xmpmeta".
    EXPECT_EQ(document.attr("documentElement").attr("localName").cast<std::string>(), "xmpmeta");
  }
}

// "Doctype" declares no entity, so it shows that the declaration alone is refused. "Deep" is
// well-formed, with 150 elements nested inside the root, so only a limit can reject it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseXmp,
    testing::Values(ParseCase{"Plain", "<x:xmpmeta xmlns:x='adobe:ns:meta/'><a/></x:xmpmeta>", true},
                    ParseCase{"Doctype", "<!DOCTYPE x:xmpmeta><x:xmpmeta xmlns:x='adobe:ns:meta/'/>", false},
                    ParseCase{"Entity", "<!DOCTYPE x [<!ENTITY e 'e'>]><x:xmpmeta xmlns:x='adobe:ns:meta/'/>", false},
                    ParseCase{"NotXml", "<x:xmpmeta", false},
                    ParseCase{"Deep", [] {
                                std::string deep;
                                for (int i = 0; i < 150; ++i) deep += "<a>";
                                for (int i = 0; i < 150; ++i) deep += "</a>";
                                return "<x:xmpmeta xmlns:x='adobe:ns:meta/'>" + deep + "</x:xmpmeta>";
                              }(),
                              false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseXmp, ExternalEntityNeverReadsItsFile) {
  testing_support::ScratchDir dir;
  // The file really exists, so None cannot be put down to a missing file.
  const auto secret = dir.write("secret.txt", "SECRET-BYTES");
  py::object document = pdfbridge::parse_xmp(py::str(
      "<!DOCTYPE x [<!ENTITY e SYSTEM 'file://" + secret.string() + "'>]><x:xmpmeta xmlns:x='adobe:ns:meta/'>&e;"
      "</x:xmpmeta>"));
  EXPECT_TRUE(document.is_none());
}

TEST(XmpMaximumInputLength, IsPypdfsLimit) {
  EXPECT_EQ(pdfbridge::xmp_maximum_input_length(), 5000000U);
}

}  // namespace
