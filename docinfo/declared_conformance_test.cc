/*
 * Builds XMP packets as plain strings, hands them to declared_conformance as Python bytes, and
 * compares the identification, PDF/A part and PDF/UA flag that come back. The later tests pass
 * such a result on to plain::conformance_packet, together with a copy's document information, and
 * read the packet it writes with ElementTree, a different parser from the one that read the input.
 * The helpers in front assemble packets from fragments, so that a case shows just the description
 * it is about. The calls that create or read Python objects need a live interpreter, while the
 * packets and constants are C++ strings that can be built without one.
 */
#include "docinfo/declared_conformance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace py = pybind11;
using plain::Conformance;

// `descriptions` becomes the content of rdf:RDF unchanged, so it has to bring its own
// rdf:Description elements and may hold several. `root_namespaces` is spliced into the start tag
// of x:xmpmeta and must begin with a space; prefixes declared there are in scope for the
// descriptions below it.
std::string packet_of(const std::string& descriptions, const std::string& root_namespaces = "") {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"" + root_namespaces + ">"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" + descriptions +
         "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// This and the next two constants start with a space because they are appended directly behind an
// attribute or another declaration inside a start tag.
const std::string kPdfaId = " xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"";
const std::string kPdfuaId = " xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\"";
const std::string kFacturX = " xmlns:fx=\"urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#\"";
// Describing data that must not survive into an identification or a written packet. The two values
// reach the reader differently: xmp:CreatorTool is an attribute and so a stated property, while
// dc:title holds an rdf:Alt element, for which simple_text returns nullopt, so it is not stated.
// The tests below search written packets for both texts.
const std::string kDescribing =
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"Writer\">"
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Secret plan</rdf:li></rdf:Alt></dc:title>"
    "</rdf:Description>";

// The identification as "prefix:name=value" texts.
std::vector<std::string> identification(const plain::Conformance& conformance) {
  // The order of the result is the order of conformance.identification, so a case also fixes the
  // order in which properties are kept. The prefix comes from the Conformance, not from the
  // packet: a packet that writes a:part still gives pdfaid:part.
  std::vector<std::string> out;
  for (const auto& p : conformance.identification) out.push_back(p.prefix + ":" + p.name + "=" + p.value);
  return out;
}

// py::bytes takes the string with its length, so the zero bytes in the UTF-16 and UTF-32 packets
// do not cut it short.
plain::Conformance declared(const std::string& xmp) {
  return docinfo::declared_conformance(py::bytes(xmp));
}

// The ASCII text `ascii` in UTF-16 (`width` 2) or UTF-32 (4), after a byte-order mark when
// `mark`.
std::string widened(const std::string& ascii, size_t width, bool big_endian, bool mark) {
  // The byte \x01 stands in for the mark until the loop replaces it, so `ascii` must not contain
  // that byte itself. Each other char becomes one code unit, which is right only for ASCII: a
  // UTF-8 sequence of several bytes would turn into several characters.
  std::string out;
  for (const char c : (mark ? std::string("\x01") : "") + ascii) {
    // Starting from zeros leaves the high bytes of the unit right without further work, as a value
    // fills one byte of it, or two for the mark.
    std::string unit(width, '\0');
    // U+FEFF for the mark.
    const std::string value = c == '\x01' ? std::string("\xfe\xff") : std::string(1, c);
    // `value` lists its bytes with the most significant first. Big-endian puts them at the end of
    // the unit: the mark in width 4 goes to 2 and 3, giving 00 00 FE FF. Little-endian reverses
    // them from the start: FE goes to 1 and FF to 0, giving FF FE 00 00. A letter such as W in
    // width 2 lands at 1 or at 0 respectively.
    for (size_t i = 0; i < value.size(); ++i) {
      const size_t at = big_endian ? width - value.size() + i : value.size() - 1 - i;
      unit[at] = value[i];
    }
    out += unit;
  }
  return out;
}

// Written out instead of made by packet_of, whose begin attribute holds the three bytes EF BB BF;
// widened would turn those into three separate characters.
const std::string kAsciiPdfa2b =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
    "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" pdfaid:part=\"2\" pdfaid:conformance=\"B\"/>"
    "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

// `text` with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // `from` must occur in `text`: otherwise find gives npos and replace throws std::out_of_range.
  // The unpaired surrogate is made this way: the first "W\0" in the little-endian packet is the W
  // that begins the id, and putting 00 D8 in front of it places the high surrogate D800 before an
  // ordinary letter.
  return text.replace(text.find(from), from.size(), to);
}

// A complete, valid claim that declares its own namespace, so it can stand beside other content in
// rdf:RDF. The cases of refused packets join it to one offending feature; an empty result then
// shows that the whole packet was refused, not just the offending part.
const std::string kPdfa2b = "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" "
                            "pdfaid:part=\"2\" pdfaid:conformance=\"B\"/>";

// The packet is three levels deeper than `depth`, for x:xmpmeta, rdf:RDF and rdf:Description. The
// cases use 90, which makes 93 levels and is read, and 100, which makes 103 and is refused.
std::string nested(size_t depth) {
  std::string open;
  std::string close;
  for (size_t i = 0; i < depth; ++i) open += "<s:x>", close += "</s:x>";
  return R"(<rdf:Description rdf:about="" xmlns:s="urn:s">)" + open + close + "</rdf:Description>";
}

// Adds breadth without depth, so a packet made with it tests the limit on the number of elements
// and not the one on nesting.
std::string siblings(size_t count) {
  std::string out = R"(<rdf:Description rdf:about="" xmlns:s="urn:s">)";
  for (size_t i = 0; i < count; ++i) out += "<s:x/>";
  return out + "</rdf:Description>";
}

// One packet and what it must declare. A pdfa_part of 0 means that no PDF/A claim is kept, be it
// absent, unknown or one the copy does not keep. PrintTo makes a failure show the name of the case
// in place of the packet, which may be megabytes long or hold zero bytes.
struct DeclarationCase {
  const char* name;
  std::string xmp;
  std::vector<std::string> identification;
  int pdfa_part;
  bool pdfua;
  friend void PrintTo(const DeclarationCase& c, std::ostream* os) { *os << c.name; }
};

// Instantiated twice, as Cases and as Hostile, and the second set also holds accepted neighbours
// of refused packets. An amendment of 65 letters is refused, and one of 32 letters, 31 spaces and
// an é is kept: that is 64 characters but 65 bytes in UTF-8, so a limit counted in bytes would
// fail the case.
class DeclaredConformance : public testing::TestWithParam<DeclarationCase> {};

// The part and the flag are compared besides the texts because they are separate fields that
// callers rely on: removes_entry, for one, changes its answer with pdfa_part. A packet that is
// refused must leave the three as they are for no packet at all.
TEST_P(DeclaredConformance, KeepsTheIdentificationTheCopyCanMeet) {
  const plain::Conformance conformance = declared(GetParam().xmp);
  EXPECT_EQ(identification(conformance), GetParam().identification);
  EXPECT_EQ(conformance.pdfa_part, GetParam().pdfa_part);
  EXPECT_EQ(conformance.pdfua, GetParam().pdfua);
}

// Packets that differ in how they state a claim. Properties are matched by namespace, so foreign
// prefixes come out as the usual ones, and two invoice namespaces that would share zf become zf
// and zf2. Space around a value is dropped: " B " gives B. With parts 2 and then 1 stated, 2
// counts. Part 4 of PDF/A is dropped while the PDF/UA claim beside it stays. A description nested
// in s:x states nothing, since only those directly under rdf:RDF are walked and s:x itself holds
// an element.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeclaredConformance,
    testing::Values(
        DeclarationCase{"Elements",
                        packet_of(kDescribing + "<rdf:Description rdf:about=\"\"" + kPdfaId +
                                  "><pdfaid:part>1</pdfaid:part>\n <pdfaid:conformance> B </pdfaid:conformance>"
                                  "</rdf:Description>"),
                        {"pdfaid:part=1", "pdfaid:conformance=B"}, 1, false},
        DeclarationCase{"Attributes",
                        packet_of("<rdf:Description rdf:about=\"\"" + kPdfaId +
                                  " pdfaid:part='2' pdfaid:conformance='U'/>"),
                        {"pdfaid:part=2", "pdfaid:conformance=U"}, 2, false},
        DeclarationCase{"OtherPrefixesNamespacesOnTheRoot",
                        packet_of("<rdf:Description rdf:about=\"\"><a:part>3</a:part><a:conformance>A</a:conformance>"
                                  "<u:part>1</u:part></rdf:Description>",
                                  " xmlns:a=\"http://www.aiim.org/pdfa/ns/id/\" "
                                  "xmlns:u=\"http://www.aiim.org/pdfua/ns/id/\""),
                        {"pdfaid:part=3", "pdfaid:conformance=A", "pdfuaid:part=1"}, 3, true},
        DeclarationCase{"PdfA4IsNotKeptItsPdfUaIs",
                        packet_of("<rdf:Description rdf:about=\"\"" + kPdfaId + kPdfuaId +
                                  " pdfaid:part=\"4\" pdfaid:rev=\"2020\" pdfuaid:part=\"2\" pdfuaid:rev=\"2024\"/>"),
                        {"pdfuaid:part=2", "pdfuaid:rev=2024"}, 0, true},
        DeclarationCase{"FacturXInvoice",
                        packet_of("<rdf:Description rdf:about=\"\"><pdfaid:part>3</pdfaid:part>"
                                  "<pdfaid:conformance>B</pdfaid:conformance>"
                                  "<fx:DocumentType>INVOICE</fx:DocumentType>"
                                  "<fx:DocumentFileName>factur-x.xml</fx:DocumentFileName>"
                                  "<fx:Version>1.0</fx:Version><fx:ConformanceLevel>MINIMUM</fx:ConformanceLevel>"
                                  "<fx:Seller>Example Seller</fx:Seller></rdf:Description>",
                                  kPdfaId + kFacturX),
                        {"pdfaid:part=3", "pdfaid:conformance=B", "fx:DocumentType=INVOICE",
                         "fx:DocumentFileName=factur-x.xml", "fx:Version=1.0", "fx:ConformanceLevel=MINIMUM"},
                        3, false},
        DeclarationCase{"TwoInvoiceVersionsGetPrefixesOfTheirOwn",
                        packet_of("<rdf:Description rdf:about=\"\" "
                                  "xmlns:a=\"urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#\" "
                                  "xmlns:b=\"urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#\" "
                                  "a:DocumentType=\"INVOICE\" b:DocumentType=\"INVOICE\"/>"),
                        {"zf:DocumentType=INVOICE", "zf2:DocumentType=INVOICE"}, 0, false},
        DeclarationCase{"PropertiesTheSchemasDoNotDefine",
                        packet_of("<rdf:Description rdf:about=\"\"" + kPdfaId +
                                  " pdfaid:part=\"2\" pdfaid:conformance=\"B\" pdfaid:author=\"Someone\"/>"),
                        {"pdfaid:part=2", "pdfaid:conformance=B"}, 2, false},
        DeclarationCase{"FirstStatementCounts",
                        packet_of("<rdf:Description rdf:about=\"\"" + kPdfaId + " pdfaid:part=\"2\"/>"
                                  "<rdf:Description rdf:about=\"\"" + kPdfaId + " pdfaid:part=\"1\"/>"),
                        {"pdfaid:part=2"}, 2, false},
        DeclarationCase{"UnknownPartClaimsNothing",
                        packet_of("<rdf:Description rdf:about=\"\"" + kPdfaId + " pdfaid:part=\"9\"/>"), {}, 0,
                        false},
        DeclarationCase{"OnlyDescribing", packet_of(kDescribing), {}, 0, false},
        DeclarationCase{"NestedDescriptionsAreValuesNotStatements",
                        packet_of("<rdf:Description rdf:about=\"\" xmlns:s=\"urn:s\"><s:x><rdf:Description" +
                                  kPdfaId + " pdfaid:part=\"1\"/></s:x></rdf:Description>"),
                        {}, 0, false},
        DeclarationCase{"NoRdf", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>", {}, 0, false},
        DeclarationCase{"NotXml", "pdfaid:part=1 <unclosed", {}, 0, false},
        DeclarationCase{"EntityBomb",
                        "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
                        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">"
                        "<!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]>" +
                            packet_of("<rdf:Description rdf:about=\"\"" + kPdfaId +
                                      "><pdfaid:part>1</pdfaid:part><pdfaid:conformance>&i;</pdfaid:conformance>"
                                      "</rdf:Description>"),
                        {}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Packets that cannot be read safely, or that state values their schemas do not allow.
INSTANTIATE_TEST_SUITE_P(
    Hostile, DeclaredConformance,
    testing::Values(
        DeclarationCase{"DoctypeWithoutEntities", "<!DOCTYPE x:xmpmeta>" + packet_of(kPdfa2b), {}, 0, false},
        DeclarationCase{"OneInternalEntity",
                        "<!DOCTYPE x [<!ENTITY e \"2\">]>" +
                            packet_of("<rdf:Description rdf:about=\"\"" + kPdfaId + "><pdfaid:part>&e;</pdfaid:part>"
                                      "</rdf:Description>"),
                        {}, 0, false},
        DeclarationCase{"ParameterEntity", "<!DOCTYPE x [<!ENTITY % p \"\"> %p;]>" + packet_of(kPdfa2b), {}, 0, false},
        DeclarationCase{"ExternalEntity",
                        "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>" +
                            packet_of("<rdf:Description rdf:about=\"\"" + kPdfaId + "><pdfaid:part>2</pdfaid:part>"
                                      "<pdfaid:amd>&e;</pdfaid:amd></rdf:Description>"),
                        {}, 0, false},
        DeclarationCase{"DeepButWithinTheLimit", packet_of(kPdfa2b + nested(90)), {"pdfaid:part=2", "pdfaid:conformance=B"},
                        2, false},
        DeclarationCase{"TooDeep", packet_of(kPdfa2b + nested(100)), {}, 0, false},
        DeclarationCase{"TooManyElements", packet_of(kPdfa2b + siblings(100000)), {}, 0, false},
        DeclarationCase{"TooLong", packet_of(kPdfa2b + "<!--" + std::string(5000000, 'c') + "-->"), {}, 0, false},
        DeclarationCase{"Utf16LeWithMark", widened(kAsciiPdfa2b, 2, false, true),
                        {"pdfaid:part=2", "pdfaid:conformance=B"}, 2, false},
        DeclarationCase{"Utf16BeWithoutMark", widened(kAsciiPdfa2b, 2, true, false),
                        {"pdfaid:part=2", "pdfaid:conformance=B"}, 2, false},
        DeclarationCase{"Utf32LeWithoutMark", widened(kAsciiPdfa2b, 4, false, false),
                        {"pdfaid:part=2", "pdfaid:conformance=B"}, 2, false},
        DeclarationCase{"Utf32BeWithMark", widened(kAsciiPdfa2b, 4, true, true),
                        {"pdfaid:part=2", "pdfaid:conformance=B"}, 2, false},
        DeclarationCase{"Utf16DeclaredButUtf8", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + packet_of(kPdfa2b),
                        {"pdfaid:part=2", "pdfaid:conformance=B"}, 2, false},
        DeclarationCase{"UnpairedSurrogate",
                        replaced(widened(kAsciiPdfa2b, 2, false, true), std::string("W\0", 2),
                                 std::string("\x00\xd8W\0", 4)),
                        {}, 0, false},
        DeclarationCase{"PartNotAnInteger",
                        packet_of("<rdf:Description rdf:about=\"\"" + kPdfuaId + " pdfuaid:part=\"x\"/>"), {}, 0,
                        false},
        DeclarationCase{"UnknownLevelVoidsPdfAOnly",
                        packet_of("<rdf:Description rdf:about=\"\"" + kPdfaId + kPdfuaId +
                                  " pdfaid:part=\"2\" pdfaid:conformance=\"Z\" pdfuaid:part=\"1\"/>"),
                        {"pdfuaid:part=1"}, 0, true},
        DeclarationCase{"LongAmendment",
                        packet_of("<rdf:Description rdf:about=\"\"" + kPdfaId + " pdfaid:part=\"2\" pdfaid:amd=\"" +
                                  std::string(65, 'a') + "\"/>"),
                        {}, 0, false},
        DeclarationCase{"AmendmentOfSixtyFourCharacters",
                        packet_of("<rdf:Description rdf:about=\"\"" + kPdfaId + " pdfaid:part=\"2\" pdfaid:amd=\"" +
                                  std::string(32, 'a') + std::string(31, ' ') + "\u00e9\"/>"),
                        {"pdfaid:part=2", "pdfaid:amd=" + std::string(32, 'a') + std::string(31, ' ') + "\u00e9"},
                        2, false},
        DeclarationCase{"RevisionNotAYear",
                        packet_of("<rdf:Description rdf:about=\"\"" + kPdfuaId +
                                  " pdfuaid:part=\"2\" pdfuaid:rev=\"twenty\"/>"),
                        {}, 0, false},
        DeclarationCase{"InvoiceWithAControlCharacter",
                        packet_of("<rdf:Description rdf:about=\"\"" + kFacturX +
                                  "><fx:DocumentType>INVOICE</fx:DocumentType>"
                                  "<fx:Version>1.0&#9;</fx:Version><fx:DocumentFileName>a\nb</fx:DocumentFileName>"
                                  "</rdf:Description>"),
                        {}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// None is what a catalog without a packet gives. It is not bytes, so stated_properties returns an
// empty list before it touches the parser.
TEST(DeclaredConformance, NoPacketDeclaresNothing) {
  EXPECT_TRUE(docinfo::declared_conformance(py::none()).identification.empty());
}

// Part 0 stands for a document without a PDF/A claim. One Conformance serves the whole loop, with
// nothing but its part changed, so a different answer can come only from the part.
TEST(RemovesEntry, OnlyTheDatesOfAPdfA1Copy) {
  plain::Conformance conformance;
  for (int part : {0, 1, 2, 3}) {
    conformance.pdfa_part = part;
    EXPECT_EQ(plain::removes_entry(conformance, "/CreationDate"), part == 1);
    EXPECT_EQ(plain::removes_entry(conformance, "/ModDate"), part == 1);
    EXPECT_FALSE(plain::removes_entry(conformance, "/Title"));
    EXPECT_FALSE(plain::removes_entry(conformance, "/Author"));
  }
}

// The simple properties and list items of a packet, as "{namespace}name=value" texts in
// document order, read with ElementTree.
std::vector<std::string> leaves(const std::string& packet) {
  // Given bytes, ElementTree decodes the packet itself, and it raises an error if the packet is
  // not well-formed, so each test that calls this also checks that.
  py::object root = py::module_::import("xml.etree.ElementTree").attr("fromstring")(py::bytes(packet));
  std::vector<std::string> out;
  for (py::handle element : root.attr("iter")()) {
    // len of an element counts its child elements. Containers such as rdf:Alt and rdf:Seq are
    // skipped along with their attributes, so a test that cares about them has to search the
    // packet's text.
    if (py::len(element) != 0) continue;
    py::object text = element.attr("text");
    auto line = py::str(element.attr("tag")).cast<std::string>();
    // Just the value of an attribute is added, in brackets and without its name: an empty rdf:li
    // with xml:lang "x-default" gives "{namespace}li[x-default]=".
    for (py::handle attribute : element.attr("attrib").attr("items")()) {
      line += "[" + py::str(attribute[py::int_(1)]).cast<std::string>() + "]";
    }
    // ElementTree reports an element without text as None, not as an empty string, and casting
    // None to a string would fail.
    out.push_back(line + "=" + (text.is_none() ? "" : text.cast<std::string>()));
  }
  return out;
}

// The document information as a clearing leaves it: emptied values and the stamped author.
// /Trapped is there as an entry that gets no property in the packet, as the exact list in the
// PDF/A-1 test shows.
const std::vector<std::pair<std::string, std::string>> kCopyInfo = {
    {"/Title", ""}, {"/Producer", ""}, {"/Trapped", ""}, {"/Author", "e"}};

// ElementTree writes a qualified name as the namespace in braces followed by the local name,
// without a prefix.
const std::string kDc = "{http://purl.org/dc/elements/1.1/}";
const std::string kRdfLi = "{http://www.w3.org/1999/02/22-rdf-syntax-ns#}li";

// The list of leaves is compared whole, so a property too many fails as well as one missing. After
// the identification it holds the title, the creator and the producer; the first two appear as
// list items, the third as a plain element.
TEST(ConformancePacket, PdfA1HasTheTwinOfEachEntryAndNothingElse) {
  const auto packet = plain::conformance_packet(
      declared(packet_of(kDescribing + "<rdf:Description rdf:about=\"\"" + kPdfaId +
                         R"( pdfaid:part="1" pdfaid:conformance="B"/>)")),
      kCopyInfo);
  // An assertion that ends the test, because the lines after it dereference the optional.
  ASSERT_TRUE(packet.has_value());
  // rfind with position 0 can match only at the very start, so nothing may precede the packet's
  // header.
  EXPECT_EQ(packet->rfind("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>", 0), 0U);
  EXPECT_NE(packet->find("<?xpacket end=\"w\"?>"), std::string::npos);
  EXPECT_EQ(leaves(*packet),
            (std::vector<std::string>{"{http://www.aiim.org/pdfa/ns/id/}part=1",
                                      "{http://www.aiim.org/pdfa/ns/id/}conformance=B",
                                      kRdfLi + "[x-default]=",
                                      kRdfLi + "=e",
                                      "{http://ns.adobe.com/pdf/1.3/}Producer="}));
  // The leaves show the items but not what holds them, so these two searches check that the title
  // sits in an rdf:Alt and the creator in an rdf:Seq.
  EXPECT_NE(packet->find("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\"></rdf:li></rdf:Alt></dc:title>"),
            std::string::npos);
  EXPECT_NE(packet->find("<dc:creator><rdf:Seq><rdf:li>e</rdf:li></rdf:Seq></dc:creator>"), std::string::npos);
  EXPECT_EQ(packet->find("Secret plan"), std::string::npos);
  EXPECT_EQ(packet->find("Writer"), std::string::npos);
  // The only identification here is that of PDF/A itself, whose schema needs no extension
  // description.
  EXPECT_EQ(packet->find("pdfaExtension"), std::string::npos);
}

// The same document information gives less than under PDF/A-1: the exact list has no creator and
// no producer, just the title. It is empty twice, once as the default and once under zxx, the
// language code for content that is not in a language.
TEST(ConformancePacket, PdfUaHasAnEmptyTitleOfNoLanguage) {
  const auto packet = plain::conformance_packet(
      declared(packet_of(kDescribing + "<rdf:Description rdf:about=\"\"" + kPdfuaId + " pdfuaid:part=\"1\"/>")),
      kCopyInfo);
  ASSERT_TRUE(packet.has_value());
  EXPECT_EQ(leaves(*packet), (std::vector<std::string>{"{http://www.aiim.org/pdfua/ns/id/}part=1",
                                                       kRdfLi + "[x-default]=", kRdfLi + "[zxx]="}));
  EXPECT_NE(packet->find("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\"></rdf:li>"
                         "<rdf:li xml:lang=\"zxx\"></rdf:li></rdf:Alt></dc:title>"),
            std::string::npos);
}

// The file name tests escaping in both directions. The input's a&amp;b.xml is read as a&b.xml, and
// the writer has to escape it again: a bare ampersand would make ElementTree raise an error in
// leaves.
TEST(ConformancePacket, PdfAWithPdfUaAndAnInvoiceDeclaresTheirSchemas) {
  const auto packet = plain::conformance_packet(
      declared(packet_of("<rdf:Description rdf:about=\"\"" + kPdfaId + kPdfuaId + kFacturX +
                         " pdfaid:part=\"3\" pdfaid:conformance=\"B\" pdfuaid:part=\"1\""
                         " fx:DocumentFileName=\"a&amp;b.xml\" fx:DocumentType=\"INVOICE\"/>")),
      kCopyInfo);
  ASSERT_TRUE(packet.has_value());
  // The packet states the same again, as an XML parser of its own reads it; PDF/A's own schema
  // is not declared.
  const std::vector<std::string> read = leaves(*packet);
  const std::string fx = "{urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#}";
  // The order is that of the input's attributes, which is why DocumentFileName comes before
  // DocumentType.
  const std::vector<std::string> identifying = {
      "{http://www.aiim.org/pdfa/ns/id/}part=3", "{http://www.aiim.org/pdfa/ns/id/}conformance=B",
      "{http://www.aiim.org/pdfua/ns/id/}part=1", fx + "DocumentFileName=a&b.xml", fx + "DocumentType=INVOICE"};
  // Only the first five leaves are compared, as the title and the schema descriptions may follow.
  // The min keeps the end iterator inside a shorter list, which then fails as unequal instead of
  // being read past its end.
  EXPECT_EQ(std::vector<std::string>(read.begin(), read.begin() + std::min(read.size(), identifying.size())),
            identifying);
  // These are searched as raw text, prefixes included, because leaves replaces a prefix with its
  // namespace.
  for (const char* declared_text :
       {"<pdfaSchema:namespaceURI>http://www.aiim.org/pdfua/ns/id/</pdfaSchema:namespaceURI>",
        "<pdfaSchema:prefix>pdfuaid</pdfaSchema:prefix>",
        "<pdfaSchema:namespaceURI>urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#</pdfaSchema:namespaceURI>",
        "<pdfaSchema:prefix>fx</pdfaSchema:prefix>", "<pdfaProperty:name>DocumentFileName</pdfaProperty:name>",
        "<pdfaProperty:name>DocumentType</pdfaProperty:name>"}) {
    EXPECT_NE(packet->find(declared_text), std::string::npos) << declared_text;
  }
  EXPECT_EQ(packet->find("<pdfaSchema:prefix>pdfaid</pdfaSchema:prefix>"), std::string::npos);
  // The invoice schema describes just the properties the packet uses: Version is known to it, as
  // the Factur-X case above shows, but is not stated here.
  EXPECT_EQ(packet->find("<pdfaProperty:name>Version</pdfaProperty:name>"), std::string::npos);
}

// Extension descriptions belong to PDF/A. The same kinds of claim that bring them in the test
// before, PDF/UA and an invoice, must bring none when no PDF/A part is declared.
TEST(ConformancePacket, WithoutPdfANoSchemaIsDeclared) {
  const auto packet = plain::conformance_packet(
      declared(packet_of("<rdf:Description rdf:about=\"\"" + kPdfuaId + kFacturX +
                         R"( pdfuaid:part="2" fx:DocumentType="INVOICE"/>)")),
      kCopyInfo);
  ASSERT_TRUE(packet.has_value());
  EXPECT_EQ(packet->find("pdfaExtension"), std::string::npos);
}

// The packet does state a simple property, xmp:CreatorTool, but none that identifies a
// conformance. The result is then no packet at all, not an empty one.
TEST(ConformancePacket, NothingDeclaredGivesNone) {
  EXPECT_FALSE(plain::conformance_packet(declared(packet_of(kDescribing)), kCopyInfo).has_value());
}

}  // namespace
