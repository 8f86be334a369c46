/*
 * Checks the functions that cut the XMP packets and the generator out of an XFA form by comparing
 * their whole output, byte for byte, with an expected string. Tables of cases feed the first two
 * suites, and an expected nullopt stands both for a form with nothing to remove and for one too
 * malformed to edit. The forms are glued together from shared string constants, so a change to one
 * constant alters inputs and expectations alike. The last test covers both removals done in one
 * call.
 */
#include "plain/xfa.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Leaves the root element open, so each form built on it ends with kClose.
const std::string kOpen = "<?xml version=\"1.0\"?>\n<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">\n";
const std::string kTemplate = "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform/></template>";
// The quoted ">" must not end the start tag, and the end tags inside the comment and the CDATA
// section must not end the packet. A scanner that took either of those for the real end tag would
// leave the packet's tail in the output.
const std::string kPacket =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"a > b\"><rdf:RDF><dc:creator>FORM-AUTHOR"
    "</dc:creator><!-- </x:xmpmeta> --><![CDATA[</x:xmpmeta>]]></rdf:RDF></x:xmpmeta>";
// The leading newline is content of the root, so it has to survive the removal of a packet that
// stands right before it.
const std::string kClose = "\n</xdp:xdp>\n";

// One input and the exact result it must give. A nullopt in `out` means that the function
// declines, which differs from returning the input unchanged.
struct XfaCase {
  const char* name;
  std::string in;
  std::optional<std::string> out;
  // GoogleTest finds this friend through its argument type and prints the case's name in place of
  // the form's bytes.
  friend void PrintTo(const XfaCase& c, std::ostream* os) { *os << c.name; }
};

class RemoveXmpPacket : public testing::TestWithParam<XfaCase> {};

TEST_P(RemoveXmpPacket, RemovesOnlyTheRootsXmpChildren) {
  EXPECT_EQ(plain::remove_xmp_packet(GetParam().in), GetParam().out);
}

// The packets told are exactly what the removal takes away, each from its start tag to its end.
TEST_P(RemoveXmpPacket, ToldPacketsAreWhatIsRemoved) {
  // A reference to the parameter's own string, not a copy: the views in `packets` and the pointer
  // arithmetic below refer to its buffer.
  const std::string& in = GetParam().in;
  const std::vector<std::string_view> packets = plain::xmp_packets(in);
  // A form that the removal declines must tell no packets either, even when a whole packet stands
  // before the fault, as in "mismatched tags".
  if (!GetParam().out) {
    EXPECT_TRUE(packets.empty());
    return;
  }
  // Rebuilds the form from the gaps between the packets. For "first and last" the gaps are kOpen,
  // kTemplate and kClose, which together are the expected output.
  std::string kept;
  size_t from = 0;
  for (const std::string_view packet : packets) {
    // The subtraction is defined only because each view points into `in`. A packet out of order
    // would make `at - from` wrap around, and substr() would then append all the rest.
    const auto at = static_cast<size_t>(packet.data() - in.data());
    kept += in.substr(from, at - from);
    from = at + packet.size();
    EXPECT_TRUE(packet.starts_with('<') && packet.ends_with('>')) << packet;
  }
  kept += in.substr(from);
  EXPECT_EQ(kept, *GetParam().out);
}

// The newline on each side of a removed packet stays, hence the two in a row in the first
// expectation. Several malformed cases put a whole packet before the fault, so they fail if the
// removal settles its answer before it has read the form to the end.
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

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Never closed in these cases, since the search for the generator ends at the first element.
const std::string kRoot = R"(<xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/" uuid="5d1c">)";
// The leading space is the separator, so this can follow "<?xfa" or another parameter directly.
const std::string kApi = R"( APIVersion="3.6.13324.0")";

class RemoveGenerator : public testing::TestWithParam<XfaCase> {};

TEST_P(RemoveGenerator, RemovesOnlyTheGeneratorOfThePrologsInstruction) {
  EXPECT_EQ(plain::remove_generator(GetParam().in), GetParam().out);
}

// The white space before the parameter goes with it: "alone" shrinks to "<?xfa?>", and "last,
// single quotes" loses a newline and two spaces too. A second generator in the same instruction
// makes the function decline instead of choosing one.
INSTANTIATE_TEST_SUITE_P(
    Prologs, RemoveGenerator,
    testing::Values(
        XfaCase{"first of two", kDeclaration + "<?xfa generator=\"Designer_V11.0\"" + kApi + "?>\n" + kRoot,
                kDeclaration + "<?xfa" + kApi + "?>\n" + kRoot},
        XfaCase{"last, single quotes", "<?xfa" + kApi + "\n  generator = 'Designer 11'?>" + kRoot,
                "<?xfa" + kApi + "?>" + kRoot},
        // The instruction ends at its first "?>", in quotes or not.
        XfaCase{"ended inside a value", "<?xfa generator='Designer ?> 11'?>" + kRoot, std::nullopt},
        XfaCase{"alone", "<?xfa generator=\"Designer\"?>" + kRoot, "<?xfa?>" + kRoot},
        XfaCase{"after a byte-order mark, a comment and another instruction",
                "\xEF\xBB\xBF<!-- <?xfa generator='no'?> --><?other x?>\n<?xfa generator=\"D\"?>" + kRoot,
                "\xEF\xBB\xBF<!-- <?xfa generator='no'?> --><?other x?>\n<?xfa?>" + kRoot},
        XfaCase{"no generator", kDeclaration + "<?xfa" + kApi + "?>" + kRoot, std::nullopt},
        XfaCase{"after the root element", kRoot + "<?xfa generator=\"D\"?>", std::nullopt},
        XfaCase{"another instruction's", "<?xfaX generator=\"D\"?>" + kRoot, std::nullopt},
        XfaCase{"two generators", "<?xfa generator=\"D\" generator=\"E\"?>" + kRoot, std::nullopt},
        XfaCase{"not name and value", "<?xfa generator D?>" + kRoot, std::nullopt},
        XfaCase{"unquoted", "<?xfa generator=D?>" + kRoot, std::nullopt},
        XfaCase{"run together", "<?xfa APIVersion=\"1\"generator=\"D\"?>" + kRoot, std::nullopt},
        XfaCase{"unterminated value", "<?xfa generator=\"D?>" + kRoot, std::nullopt},
        XfaCase{"unterminated instruction", "<?xfa generator=\"D\"", std::nullopt},
        XfaCase{"text first", "text<?xfa generator=\"D\"?>", std::nullopt},
        XfaCase{"empty", "", std::nullopt}));

// Takes each combination of the two parts. A form that lacks one of them must still lose the
// other, so only the form with neither gives nullopt.
TEST(RemoveDescribingParts, RemovesThePacketAndTheGeneratorAloneOrTogether) {
  const std::string generator = "<?xfa generator=\"Designer\"" + kApi + "?>\n";
  const std::string bare = "<?xfa" + kApi + "?>\n";
  EXPECT_EQ(plain::remove_describing_parts(generator + kOpen + kPacket + kTemplate + kClose),
            bare + kOpen + kTemplate + kClose);
  EXPECT_EQ(plain::remove_describing_parts(generator + kOpen + kTemplate + kClose), bare + kOpen + kTemplate + kClose);
  EXPECT_EQ(plain::remove_describing_parts(kOpen + kPacket + kTemplate + kClose), kOpen + kTemplate + kClose);
  EXPECT_EQ(plain::remove_describing_parts(bare + kOpen + kTemplate + kClose), std::nullopt);
}

}  // namespace
