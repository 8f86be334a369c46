#include "docinfo/xfa.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

const std::string kOpen = "<?xml version=\"1.0\"?>\n<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">\n";
const std::string kTemplate = "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform/></template>";
const std::string kPacket =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"a > b\"><rdf:RDF><dc:creator>FORM-AUTHOR"
    "</dc:creator><!-- </x:xmpmeta> --><![CDATA[</x:xmpmeta>]]></rdf:RDF></x:xmpmeta>";
const std::string kClose = "\n</xdp:xdp>\n";

struct XfaCase {
  const char* name;
  std::string in;
  std::optional<std::string> out;
  friend void PrintTo(const XfaCase& c, std::ostream* os) { *os << c.name; }
};

class RemoveXmpPacket : public testing::TestWithParam<XfaCase> {};

TEST_P(RemoveXmpPacket, RemovesOnlyTheRootsXmpChildren) {
  EXPECT_EQ(docinfo::remove_xmp_packet(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RemoveXmpPacket,
    testing::Values(
        XfaCase{"between packets", kOpen + kTemplate + "\n" + kPacket + "\n<datasets/>" + kClose,
                kOpen + kTemplate + "\n\n<datasets/>" + kClose},
        XfaCase{"first and last", kOpen + kPacket + kTemplate + kPacket + kClose, kOpen + kTemplate + kClose},
        XfaCase{"other prefix, empty element", kOpen + "<m:xmpmeta xmlns:m='adobe:ns:meta/' />" + kTemplate + kClose,
                kOpen + kTemplate + kClose},
        XfaCase{"unprefixed", kOpen + "<xmpmeta>t</xmpmeta>" + kClose, kOpen + kClose},
        XfaCase{"form data of that name stays",
                kOpen + "<datasets><data><xmpmeta>user value</xmpmeta></data></datasets>" + kClose, std::nullopt},
        XfaCase{"no packet", kOpen + kTemplate + kClose, std::nullopt},
        XfaCase{"a longer name", kOpen + "<x:xmpmetadata/>" + kClose, std::nullopt},
        XfaCase{"root is the packet", "<x:xmpmeta/>", std::nullopt},
        XfaCase{"unclosed packet", kOpen + "<x:xmpmeta><rdf:RDF/>" + kClose, std::nullopt},
        XfaCase{"mismatched tags", kOpen + kPacket + "<a></b>" + kClose, std::nullopt},
        XfaCase{"unterminated comment", kOpen + kPacket + "<!-- " + kClose, std::nullopt},
        XfaCase{"unterminated quote", kOpen + kPacket + "<a b='>" + kClose, std::nullopt},
        XfaCase{"two roots", kOpen + kPacket + kClose + "<again/>", std::nullopt},
        XfaCase{"empty", "", std::nullopt},
        XfaCase{"bare angle", kOpen + kPacket + "< " + kClose, std::nullopt},
        XfaCase{"angle in a name", kOpen + "<<x:xmpmeta/>" + kClose, std::nullopt}));

}  // namespace
