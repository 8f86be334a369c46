/*
 * Checks a chain of two functions: conformance_of turns stated XMP properties into the claims a
 * copy can keep, and conformance_packet writes those claims, with the copy's title and author, as
 * XML text or gives nothing. One parameterised test runs a table of statements through the first
 * function. Two further tests hand its result to the second and search the packet for texts that
 * must or must not stand in it.
 */
#include "plain/conformance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plain::Conformance;
using plain::XmpProperty;

// A property counts by its namespace as well as its name: "part" under "urn:other" is expected to
// drop out.
const std::string kPdfaId = "http://www.aiim.org/pdfa/ns/id/";
const std::string kPdfuaId = "http://www.aiim.org/pdfua/ns/id/";
const std::string kFacturX = "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#";

// The identification as "prefix:name=value" texts.
std::vector<std::string> identification(const Conformance& conformance) {
  // The cases state only a namespace, a name and a value, so the prefix joined in here is one that
  // conformance_of supplied.
  std::vector<std::string> out;
  for (const auto& p : conformance.identification) out.push_back(p.prefix + ":" + p.name + "=" + p.value);
  return out;
}

// `stated` is the input and the last three fields are the expected result, where a `pdfa_part` of
// 0 means no PDF/A claim.
struct RuleCase {
  const char* name;
  std::vector<XmpProperty> stated;
  std::vector<std::string> identification;
  int pdfa_part;
  bool pdfua;
  // GoogleTest finds this by argument-dependent lookup, so a failure shows the case's name instead
  // of the struct's raw bytes.
  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

class ConformanceOf : public testing::TestWithParam<RuleCase> {};

TEST_P(ConformanceOf, KeepsWhatTheCopyCanClaim) {
  const Conformance conformance = plain::conformance_of(GetParam().stated);
  EXPECT_EQ(identification(conformance), GetParam().identification);
  EXPECT_EQ(conformance.pdfa_part, GetParam().pdfa_part);
  EXPECT_EQ(conformance.pdfua, GetParam().pdfua);
}

// One bad value voids its whole schema but not the others: level "Z" drops PDF/A part 2 while
// PDF/UA part 2 stays. The length limit counts characters, not bytes: 63 letters and a two-byte
// one make 65 bytes but 64 characters and pass, while 65 letters fail and take the part with them.
// The names also become test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConformanceOf,
    testing::Values(
        RuleCase{"PdfA2bTrimmed", {{kPdfaId, "part", " 2\n"}, {kPdfaId, "conformance", "B"}},
                 {"pdfaid:part=2", "pdfaid:conformance=B"}, 2, false},
        RuleCase{"LevelWithoutAPartClaimsNothing", {{kPdfaId, "conformance", "B"}}, {}, 0, false},
        RuleCase{"PdfA4NotKept", {{kPdfaId, "part", "4"}, {kPdfuaId, "part", "1"}}, {"pdfuaid:part=1"}, 0, true},
        RuleCase{"UnknownLevelVoidsPdfAOnly",
                 {{kPdfaId, "part", "2"}, {kPdfaId, "conformance", "Z"}, {kPdfuaId, "part", "2"}},
                 {"pdfuaid:part=2"}, 0, true},
        RuleCase{"PdfUaPartThree", {{kPdfuaId, "part", "3"}}, {}, 0, false},
        RuleCase{"SixtyFourCharactersOneOfTwoBytes",
                 {{kPdfaId, "part", "1"}, {kPdfaId, "amd", std::string(63, 'a') + "\u00e9"}},
                 {"pdfaid:part=1", "pdfaid:amd=" + std::string(63, 'a') + "\u00e9"}, 1, false},
        RuleCase{"SixtyFiveCharacters", {{kPdfaId, "part", "1"}, {kPdfaId, "amd", std::string(65, 'a')}}, {}, 0,
                 false},
        RuleCase{"RevisionInDigits", {{kPdfuaId, "part", "1"}, {kPdfuaId, "rev", "2014"}},
                 {"pdfuaid:part=1", "pdfuaid:rev=2014"}, 0, true},
        RuleCase{"EmptyRevision", {{kPdfuaId, "part", "1"}, {kPdfuaId, "rev", ""}}, {}, 0, false},
        RuleCase{"ControlCharacterInAnInvoice",
                 {{kFacturX, "DocumentType", "INVOICE"}, {kFacturX, "Version", "1.0\x1b"}}, {}, 0, false},
        RuleCase{"UndefinedPropertiesAndOtherSchemas",
                 {{kPdfaId, "part", "3"}, {kPdfaId, "author", "Someone"}, {"urn:other", "part", "1"}},
                 {"pdfaid:part=3"}, 3, false},
        RuleCase{"FirstStatementCounts", {{kPdfaId, "part", "2"}, {kPdfaId, "part", "1"}}, {"pdfaid:part=2"}, 2,
                 false},
        RuleCase{"TwoInvoiceFamiliesOfOnePrefix",
                 {{"urn:zugferd:pdfa:CrossIndustryDocument:invoice:2p0#", "DocumentType", "INVOICE"},
                  {"urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#", "DocumentType", "INVOICE"}},
                 {"zf:DocumentType=INVOICE", "zf2:DocumentType=INVOICE"}, 0, false},
        RuleCase{"NothingStated", {}, {}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

const std::vector<std::pair<std::string, std::string>> kCopyInfo = {{"/Title", ""}, {"/Author", "e"}};

TEST(ConformancePacket, WritesTheIdentificationEscapedWithItsSchemasDeclared) {
  const auto packet = plain::conformance_packet(
      plain::conformance_of({{kPdfaId, "part", "1"}, {kFacturX, "DocumentFileName", "a&b<\"c\".xml"}}), kCopyInfo);
  ASSERT_TRUE(packet.has_value());
  // The file name a&b<"c".xml exercises three escapes at once, in element text.
  for (const char* text :
       {"<pdfaid:part>1</pdfaid:part>", "<fx:DocumentFileName>a&amp;b&lt;&quot;c&quot;.xml</fx:DocumentFileName>",
        "<dc:creator><rdf:Seq><rdf:li>e</rdf:li></rdf:Seq></dc:creator>",
        "<pdfaSchema:prefix>fx</pdfaSchema:prefix>", "<pdfaProperty:name>DocumentFileName</pdfaProperty:name>"}) {
    EXPECT_NE(packet->find(text), std::string::npos) << text;
  }
  // The PDF/A identification is written but not declared as an extension schema, unlike fx.
  EXPECT_EQ(packet->find("<pdfaSchema:prefix>pdfaid</pdfaSchema:prefix>"), std::string::npos);
  // A schema's declaration lists only what was stated; Version was not.
  EXPECT_EQ(packet->find("<pdfaProperty:name>Version</pdfaProperty:name>"), std::string::npos);
}

TEST(ConformancePacket, NoTwinsNorSchemasBeyondPdfA1) {
  const auto packet = plain::conformance_packet(
      plain::conformance_of({{kPdfuaId, "part", "1"}, {kFacturX, "DocumentType", "INVOICE"}}), kCopyInfo);
  ASSERT_TRUE(packet.has_value());
  EXPECT_EQ(packet->find("pdfaExtension"), std::string::npos);
  EXPECT_EQ(packet->find("dc:creator"), std::string::npos);
  EXPECT_NE(packet->find("<rdf:li xml:lang=\"zxx\"></rdf:li>"), std::string::npos);
  // With no claim there is no packet, even though a title and an author are given.
  EXPECT_FALSE(plain::conformance_packet(plain::conformance_of({}), kCopyInfo).has_value());
}

}  // namespace
