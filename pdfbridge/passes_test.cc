#include "pdfbridge/passes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pdfbridge/document.h"
#include "pdfbridge/unreferenced.h"
#include "plain/xfa.h"
#include "testing/support.h"

namespace {

namespace py = pybind11;
using testing_support::Pdf;
using testing_support::py_path;
using testing_support::written;

// A stripping of the entries `names` from every dictionary, and of nothing else.
pdfbridge::Stripping removing(std::vector<std::string> names) {
  pdfbridge::Stripping stripping;
  stripping.entries = std::move(names);
  return stripping;
}

// A document for the shared walk: object 4 a page holding `page_extra`, then `objects` from 5.
struct SharedWalkCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::string page_extra;
  std::vector<std::string> objects;
  bool attachments_undecrypted;
  // When true, clear_objects must raise, and `removed` and `signatures` are not looked at.
  bool refused;
  bool removed;
  size_t signatures;
  // GoogleTest finds this by argument lookup and prints the case's name in messages instead of the
  // raw bytes of the struct.
  friend void PrintTo(const SharedWalkCase& c, std::ostream* os) { *os << c.name; }
};

class ClearObjects : public testing::TestWithParam<SharedWalkCase> {
 protected:
  testing_support::ScratchDir dir_;
};

// Every pass does its work in the one walk: the misread scan refuses, with or without the
// attachments flag as given, the signatures go and are counted, the entries go from every
// dictionary but the document information.
TEST_P(ClearObjects, RunsTheScanTheSignatureRemovalAndTheStrippingInOneWalk) {
  const SharedWalkCase& c = GetParam();
  Pdf pdf;
  pdf.info = "/Author (A) /PieceInfo (kept in the info)";
  pdf.pages = "/Kids [4 0 R] /Count 1";
  pdf.objects = {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] " + c.page_extra + " >>"};
  pdf.objects.insert(pdf.objects.end(), c.objects.begin(), c.objects.end());
  pdfbridge::Writer writer = testing_support::cloned(py_path(dir_.write("in.pdf", pdf.bytes())));
  if (c.refused) {
    try {
      plain::Findings findings(false);
      pdfbridge::clear_objects(writer, removing({"/PieceInfo"}), c.attachments_undecrypted, findings);
      FAIL() << "a misread document passed";
    } catch (py::error_already_set& e) {
      EXPECT_TRUE(e.matches(py::module_::import("pypdf.errors").attr("PdfReadError")));
    }
    return;
  }
  plain::Findings findings(false);
  const pdfbridge::Cleared cleared =
      pdfbridge::clear_objects(writer, removing({"/PieceInfo"}), c.attachments_undecrypted, findings);
  EXPECT_EQ(cleared.removed, c.removed);
  EXPECT_EQ(cleared.signatures, c.signatures);
  pdfbridge::drop_unreferenced(writer);
  const std::string bytes = written(writer);
  pdfbridge::close(writer);
  EXPECT_NE(bytes.find("kept in the info"), std::string::npos);
  EXPECT_EQ(bytes.find("PIECE-SECRET"), std::string::npos);
  EXPECT_EQ(bytes.find("SIGNER-NAME"), std::string::npos);
}

const std::string kAttachment =
    "/Annots [<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 5 5] /FS << /Type /Filespec "
    "/F (a.txt) /EF << /F 5 0 R >> >> >>]";
const std::string kEmbeddedFile = "<< /Type /EmbeddedFile /Length 4 >>\nstream\nfile\nendstream";
const std::string kSignedField =
    "/Annots [5 0 R]";
// Field and widget annotation are one object, reached through the page's /Annots. The signature is
// a direct dictionary in /V, so the signer's name is gone once that value is.
const std::string kSignatureField =
    "<< /FT /Sig /T (S) /V << /Type /Sig /Name (SIGNER-NAME) /Contents <01> >> /Type /Annot "
    "/Subtype /Widget /Rect [0 0 5 5] /P 4 0 R >>";

// The two attachment cases hold the same document and differ only in the flag, which alone turns
// acceptance into refusal. In the last case #00 is a name's escape for a zero byte, so /F#001
// reads as F, NUL, 1 and is refused with the flag off.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClearObjects,
    testing::Values(
        SharedWalkCase{"NothingToRemove", "", {}, false, false, false, 0},
        SharedWalkCase{"DescribingEntry", "/PieceInfo << /App << /Private (PIECE-SECRET) >> >>", {}, false,
                       false, true, 0},
        SharedWalkCase{"SignatureAndDescribingEntry",
                       kSignedField + " /PieceInfo << /App << /Private (PIECE-SECRET) >> >>",
                       {kSignatureField}, false, false, true, 1},
        SharedWalkCase{"AttachmentReadable", kAttachment, {kEmbeddedFile}, false, false, false, 0},
        SharedWalkCase{"AttachmentUndecrypted", kAttachment, {kEmbeddedFile}, true, true, false, 0},
        SharedWalkCase{"NulInAName", "/Resources << /Font << /F#001 << /Type /Font >> >> >>", {}, false,
                       true, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The passes' rules over shared and self-reaching structures: a thread's information, a layer's
// usage, an XFA form, the signatures' /Perms, file references and content set identifiers.
pdfbridge::Stripping describing() {
  pdfbridge::Stripping stripping;
  stripping.usage_entries = {"/CreatorInfo"};
  stripping.thread_information_kept = {"/Title"};
  stripping.named_file_entries = {"/DOS", "/Mac", "/Unix"};
  stripping.content_set_id = "/ID";
  stripping.name_trees = {"/IDS", "/URLS"};
  stripping.xfa_packet = std::string(plain::kXfaMetadataPacket);
  stripping.rewrite_xfa = plain::remove_describing_parts;
  return stripping;
}

// Integers enough that the array they fill is its own block of memory.
std::string integers(int count) {
  std::ostringstream out;
  for (int i = 0; i < count; ++i) out << i << ' ';
  return out.str();
}

std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out + ">";
}

const std::string kXfaXml =
    R"(<?xfa generator="GENERATORNAME"?><xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/"><template/></xdp:xdp>)";

// Object 4 is a page with content and resources, 5 on are `objects`; the catalog has
// `catalog_extra`. Nothing may be lost of the page, nor any of `gone` be left; `kept` stays
// (texts without the characters pypdf writes escaped in a string).
struct GraphCase {
  const char* name;
  std::string catalog_extra;
  std::string page_extra;
  std::vector<std::string> objects;
  std::vector<std::string> gone;
  std::vector<std::string> kept;
  size_t signatures;
  friend void PrintTo(const GraphCase& c, std::ostream* os) { *os << c.name; }
};

class ClearGraphs : public testing::TestWithParam<GraphCase> {
 protected:
  testing_support::ScratchDir dir_;
};

TEST_P(ClearGraphs, ChangeOnlyWhatTheyCheckedAndOutliveEveryChange) {
  const GraphCase& c = GetParam();
  Pdf pdf;
  pdf.info = "/Author (INFOAUTHOR)";
  pdf.catalog_extra = c.catalog_extra;
  pdf.pages = "/Kids [4 0 R] /Count 1";
  pdf.objects = {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents [] "
                 "/Resources << /ProcSet [/PDF] >> " + c.page_extra + " >>"};
  pdf.objects.insert(pdf.objects.end(), c.objects.begin(), c.objects.end());
  pdfbridge::Writer writer = testing_support::cloned(py_path(dir_.write("in.pdf", pdf.bytes())));
  plain::Findings findings(false);
  const pdfbridge::Cleared cleared = pdfbridge::clear_objects(writer, describing(), false, findings);
  EXPECT_EQ(cleared.signatures, c.signatures);
  pdfbridge::drop_unreferenced(writer);
  const std::string bytes = written(writer);
  pdfbridge::close(writer);

  pdfbridge::Reader copy = pdfbridge::open_reader(py_path(dir_.write("out.pdf", bytes)));
  py::object catalog = copy.object().attr("trailer")["/Root"];
  EXPECT_EQ(catalog["/Type"].cast<std::string>(), "/Catalog");
  py::list pages = copy.object().attr("pages");
  ASSERT_EQ(py::len(pages), 1U);
  for (const char* key : {"/Contents", "/Resources", "/MediaBox", "/Parent"}) {
    EXPECT_TRUE(pages[0].contains(key)) << key;
  }
  for (const std::string& text : c.gone) EXPECT_EQ(bytes.find(text), std::string::npos) << text;
  for (const std::string& text : c.kept) EXPECT_NE(bytes.find(text), std::string::npos) << text;
}

const std::string kThreadInCatalog = "/Threads [5 0 R]";

INSTANTIATE_TEST_SUITE_P(
    Cases, ClearGraphs,
    testing::Values(
        // A bead inside a thread's information reaches back to that thread.
        GraphCase{"BeadBackToItsThread", "/Foo 5 0 R", "",
                  {"<< /I << /Author [(x) (y) << /K [" + integers(30000) + "] >>] /Title (THREADTITLE) "
                   "/Zzz << /Type /Bead /T 5 0 R /Q << /Deep [(a) (b)] >> >> >> >>"},
                  {"/K [", "/Zzz", "/Deep"}, {"THREADTITLE"}, 0},
        GraphCase{"ThreadActionInItsOwnInformation", "/Foo 5 0 R", "",
                  {"<< /I << /Author (THREADAUTHOR) /K [" + integers(30000) + "] "
                   "/A << /S /Thread /D 5 0 R >> >> >>"},
                  {"THREADAUTHOR", "/K "}, {}, 0},
        // A layer's usage that is the object holding the layer.
        GraphCase{"UsageNamingItsHolder", "/Foo 5 0 R", "",
                  {"<< /CreatorInfo [" + integers(30000) + "] /Zzz << /Usage 5 0 R >> >>"},
                  {"/CreatorInfo"}, {"/Usage", "/Zzz"}, 0},
        GraphCase{"UsageOfTwoLayers", "/OCProperties << /OCGs [5 0 R 6 0 R] /D << >> >>", "",
                  {"<< /Type /OCG /Name (A) /Usage 7 0 R >>", "<< /Type /OCG /Name (B) /Usage 7 0 R >>",
                   "<< /CreatorInfo << /Creator (LAYERAPP) /Subtype /Artwork >> /Print << /PrintState /ON >> >>"},
                  {"LAYERAPP", "/Artwork"}, {"/PrintState /ON"}, 0},
        GraphCase{"UsageNamingItsHolderAsOneOfItsEntries", "/Foo 5 0 R", "",
                  {"<< /View << /Usage 5 0 R /ViewState /OFF >> /CreatorInfo << /Creator (LAYERAPP) >> /Q 1 >>"},
                  {}, {"/ViewState /OFF", "/Q 1"}, 0},
        GraphCase{"UsageNamingAPage", "/OCProperties << /OCGs [5 0 R] /D << >> >>",
                  "/CreatorInfo (PAGECREATOR)", {"<< /Type /OCG /Name (L) /Usage 4 0 R >>"},
                  {}, {"PAGECREATOR", "/Name (L)"}, 0},
        // An XFA array that reaches itself.
        GraphCase{"XfaArrayReachingItself", "/Foo 5 0 R", "",
                  {"[(xmpmeta) [" + integers(30000) + "] (template) << /XFA 5 0 R >>]"},
                  {"xmpmeta"}, {"(template)"}, 0},
        // An XFA stream reaching itself through its own dictionary, its filter replaced.
        GraphCase{"XfaStreamReachingItself", "/Foo 5 0 R", "",
                  {"<< /Filter [/ASCIIHexDecode] /DecodeParms [null] /X << /XFA 5 0 R >> /Length " +
                   std::to_string(hex(kXfaXml).size()) + " >>\nstream\n" + hex(kXfaXml) + "\nendstream"},
                  {hex(kXfaXml)}, {"/X <<"}, 0},
        // Threads whose information is the catalog, the page tree or a page: those keep all they
        // have; the direct /Perms beside them outlives the change.
        GraphCase{"ThreadInformationIsTheCatalog",
                  kThreadInCatalog + " /Perms << " + [] {
                    std::string entries;
                    for (int i = 0; i < 2000; ++i) entries += "/P" + std::to_string(i) + " " + std::to_string(i) + " ";
                    return entries;
                  }() + ">> /Lang (en)",
                  "", {"<< /Type /Thread /I 1 0 R >>"}, {"/Perms"}, {"/Lang (en)", "/Threads"}, 0},
        GraphCase{"ThreadInformationIsThePageTree", kThreadInCatalog, "", {"<< /Type /Thread /I 2 0 R >>"},
                  {}, {"/Count 1"}, 0},
        GraphCase{"ThreadInformationIsAPage", kThreadInCatalog, "/Title (PAGETITLE) /Author (PAGEAUTHOR)",
                  {"<< /I 4 0 R >>"}, {}, {"PAGEAUTHOR"}, 0},
        // Untyped parts of the document as a thread's information: they keep all they hold.
        GraphCase{"ThreadInformationIsTheFormsResources", kThreadInCatalog + " /AcroForm << /Fields [] /DR 6 0 R >>", "",
                  {"<< /I 6 0 R >>", "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"},
                  {}, {"/BaseFont /Helvetica"}, 0},
        GraphCase{"ThreadInformationIsTheForm", kThreadInCatalog + " /AcroForm 6 0 R", "",
                  {"<< /I 6 0 R >>", "<< /Fields [] /DA (FORMDA) >>"}, {}, {"FORMDA", "/Fields"}, 0},
        GraphCase{"BeadOfAPage", "/Foo 5 0 R", "/I 6 0 R", {"<< /Type /Bead /T 4 0 R >>", "<< /Author (KEPT) >>"},
                  {}, {"(KEPT)"}, 0},
        // Permissions that are the catalog itself: nothing is counted as signed; a signature
        // reached otherwise goes, uncounted, as anywhere.
        GraphCase{"PermsIsTheCatalog", "/Perms 1 0 R", "", {}, {"/Perms"}, {}, 0},
        GraphCase{"PermsIsTheCatalogBesideASignature", "/Perms 1 0 R /Foo 5 0 R", "",
                  {"<< /Type /Sig /Filter /Adobe.PPKLite /Name (SIGNERNAME) /Contents <01> >>"},
                  {"/Perms", "SIGNERNAME", "/Foo"}, {}, 0},
        // Web capture's name trees go from a name dictionary that also holds the pages' tree.
        GraphCase{"NameTreesBesideThePagesTree", "/Names << /IDS 5 0 R /Pages << /Names [] >> >>", "",
                  {"<< /Names [(CAPTUREDID) 6 0 R] >>", "<< /S /SPS /ID (CAPTUREDID) /T (CAPTURETITLE) >>"},
                  {"CAPTUREDID", "CAPTURETITLE", "/IDS"}, {"/Pages <<"}, 0},
        GraphCase{"SignedFieldWhoseValueIsThePage", "/AcroForm << /Fields [5 0 R] >>", "",
                  {"<< /FT /Sig /T (S) /V 4 0 R >>"}, {"/V 4 0 R"}, {}, 0},
        // A file reference without a type, in a launch action.
        GraphCase{"FileReferenceWithoutType", "",
                  "/Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /A << /S /Launch "
                  "/F << /F (target) /Unix (UNIXPATH) /DOS (DOSPATH) >> >> >>]",
                  {}, {"UNIXPATH", "DOSPATH"}, {"(target)"}, 0},
        // A content set identifier held as an object of its own.
        GraphCase{"IndirectContentSetId", "", "/ID 5 0 R", {"(CONTENTSETID)"}, {"CONTENTSETID"}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
