/*
 * Runs the survey over small PDFs assembled in memory and written to a scratch directory, then
 * checks the findings it returns. Each test fills a Pdf, writes its bytes, surveys the file and,
 * unless it tests a failure, first expects `unread` to be empty, since a survey that ended early
 * would make missing findings meaningless. A table of cases covers the places and their values
 * through one parameterized test. The separate tests after it cover a truncated file, an
 * incremental update, document information shared with other objects, and the bounds on labels and
 * XMP bytes. All of them look findings up by place, mostly through one helper that explains a
 * mismatch.
 */
#include "docinfo/survey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pdfbridge/telling.h"
#include "testing/support.h"

namespace {

namespace py = pybind11;
using plain::Rule;
using testing_support::Pdf;
using testing_support::py_path;
using testing_support::read_file;
using testing_support::ScratchDir;

// Progress for a survey that nobody watches. It still calls the measuring function it is handed,
// so that the code behind it runs during the tests too.
class Quiet : public docinfo::Progress {
 public:
  void now(docinfo::Stage, HowFar how_far) override {
    // A stage may come without a function to measure it, so it is tested before the call.
    if (how_far) how_far();
  }
};

// Whether `findings` found `place` in an object of kind `holder` and, unless `label` is empty,
// told `value` under `label`.
testing::AssertionResult told(const plain::Findings& findings, const plain::Place& place, const std::string& holder,
                              const std::string& label, const std::string& value) {
  // The lookup narrows in three steps, place, then holder, then label with value, and each step
  // fails with its own message, so a broken test says how far the match got.
  const auto found = findings.all().find(place);
  if (found == findings.all().end()) return testing::AssertionFailure() << place.entry << " not found";
  const auto& holders = found->second.holders;
  // The holders are pairs whose first member is the kind of object, and one place can have several
  // kinds: "/Metadata" is found in both a catalog and a page in the budget test below.
  if (std::none_of(holders.begin(), holders.end(), [&](const auto& h) { return h.first == holder; })) {
    return testing::AssertionFailure() << place.entry << " not found in a " << holder;
  }
  // Places such as /Thumb and /DSS are expected without a value, so an empty label ends the check
  // here and `value` is ignored.
  if (label.empty()) return testing::AssertionSuccess();
  // A matching label without the value does not end the search: the loop goes on to the remaining
  // labels before it fails.
  for (const plain::Told& t : found->second.told) {
    if (t.label == label && std::find(t.values.begin(), t.values.end(), value) != t.values.end()) {
      return testing::AssertionSuccess();
    }
  }
  return testing::AssertionFailure() << place.entry << " did not tell " << label << " \"" << value << "\"";
}

// An XMP packet with its properties in different forms: CreatorTool is an attribute, DocumentID an
// element, and the creator an item of a list. The history has two items, one with a softwareAgent
// and one of plain text, which is why the catalog case expects "history entries" to be "2".
const std::string kXmp =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
    "<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:dc='http://purl.org/dc/elements/1.1/' "
    "xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/' xmp:CreatorTool='Designer 9'>"
    "<dc:creator><rdf:Seq><rdf:li>Jane Doe</rdf:li></rdf:Seq></dc:creator>"
    "<xmpMM:DocumentID>uuid:1234</xmpMM:DocumentID>"
    "<xmpMM:History><rdf:Seq><rdf:li rdf:parseType='Resource'><stEvt:softwareAgent "
    "xmlns:stEvt='http://ns.adobe.com/xap/1.0/sType/ResourceEvent#'>Tool 1</stEvt:softwareAgent></rdf:li>"
    "<rdf:li>saved</rdf:li></rdf:Seq></xmpMM:History>"
    "</rdf:Description></rdf:RDF></x:xmpmeta>";

// Returns the body of a stream object, with /Length counted from `data` so that the two cannot
// disagree: "thumb" gives /Length 5. The line break before endstream is not part of the data and
// is not counted.
std::string stream(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One finding a case expects. With an empty label only the place and its holder are checked.
struct Expected {
  plain::Place place;
  std::string holder;
  std::string label;
  std::string value;
};

// One document and what its survey must find. The extras are spliced into the catalog's and the
// page's dictionaries, and can refer to `objects` by number, the first being 5.
struct SurveyCase {
  const char* name;
  std::string catalog_extra;
  std::string page_extra;
  std::vector<std::string> objects;  // from object 5
  std::vector<Expected> expected;
  // GoogleTest finds this function by argument lookup and prints a failing case by its name
  // instead of dumping its bytes.
  friend void PrintTo(const SurveyCase& c, std::ostream* os) { *os << c.name; }
};

class Surveys : public testing::TestWithParam<SurveyCase> {
 protected:
  // GoogleTest makes a new fixture for each case, so the directory starts without other cases'
  // files; the count of its entries at the end of the test relies on that.
  ScratchDir dir_;
};

// What the display tells comes from the clearing's own rules, each place with its values.
TEST_P(Surveys, FindEveryPlaceTheClearingRemovesWithItsValues) {
  const SurveyCase& c = GetParam();
  Pdf pdf;
  pdf.info = "/Author (A)";
  pdf.catalog_extra = c.catalog_extra;
  pdf.pages = "/Kids [4 0 R] /Count 1";
  // Two different halves, so that the check for "0102" below matches the first one in particular.
  pdf.trailer_extra = "/ID [<0102> <0304>]";
  // The page is the first of the added objects and gets number 4, which /Kids names. The case's
  // own objects are appended after it and so start at 5.
  pdf.objects = {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] " + c.page_extra + " >>"};
  pdf.objects.insert(pdf.objects.end(), c.objects.begin(), c.objects.end());
  const auto input = dir_.write("in.pdf", pdf.bytes());
  const std::string before = read_file(input);
  Quiet quiet;
  const docinfo::Survey survey = docinfo::survey(py_path(input), quiet);
  // The message is evaluated only when the expectation fails, which is when `unread` holds a
  // value, so the dereference is valid.
  EXPECT_FALSE(survey.unread) << *survey.unread;
  for (const Expected& e : c.expected) EXPECT_TRUE(told(survey.findings, e.place, e.holder, e.label, e.value));
  EXPECT_TRUE(told(survey.findings, {Rule::kFileIdentifier, "/ID"}, "trailer", "halves", "0102"));
  // Nothing is written: the input stays as it was, and no copy stands beside it.
  EXPECT_EQ(read_file(input), before);
  // A default-constructed iterator marks the end of the directory; the single entry is in.pdf
  // itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

// Each case's name becomes part of its test's name, so it may hold only letters and digits. In the
// last case object 5 is the thread, 6 the layer, 7 the annotation, 8 the name tree and 9 what the
// tree points to. Its /DOS name has four backslashes in the source, which are two in the PDF
// string and one in the value told.
INSTANTIATE_TEST_SUITE_P(
    Places, Surveys,
    testing::Values(
        SurveyCase{"CatalogXmp", "/Metadata 5 0 R", "", {stream("/Type /Metadata /Subtype /XML", kXmp)},
                   {{{Rule::kEntry, "/Metadata"}, "catalog", "creator", "Jane Doe"},
                    {{Rule::kEntry, "/Metadata"}, "catalog", "CreatorTool", "Designer 9"},
                    {{Rule::kEntry, "/Metadata"}, "catalog", "DocumentID", "uuid:1234"},
                    {{Rule::kEntry, "/Metadata"}, "catalog", "history entries", "2"},
                    {{Rule::kEntry, "/Metadata"}, "catalog", "softwareAgent", "Tool 1"}}},
        SurveyCase{"PagePrivateDataAndThumbnail", "", "/PieceInfo << /Illustrator << /Private (jdoe) >> >> /Thumb 5 0 R",
                   {stream("", "thumb")},
                   {{{Rule::kEntry, "/PieceInfo"}, "page", "application", "Illustrator"},
                    {{Rule::kEntry, "/PieceInfo"}, "page", "Private", "jdoe"},
                    {{Rule::kEntry, "/Thumb"}, "page", "", ""}}},
        SurveyCase{"MergedPartsInformationAndFigureFile", "",
                   "/Resources << /XObject << /F 5 0 R >> >>",
                   {stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /PTEX.FileName (/home/jdoe/fig.pdf) "
                           "/PTEX.InfoDict << /Author (Figure Author) >> /Info << /Title (Part Title) >>",
                           "")},
                   {{{Rule::kEntry, "/PTEX.FileName"}, "form", "PTEX.FileName", "/home/jdoe/fig.pdf"},
                    {{Rule::kEntry, "/PTEX.InfoDict"}, "form", "Author", "Figure Author"},
                    {{Rule::kPartInformation, "/Info"}, "form", "Title", "Part Title"}}},
        SurveyCase{"Signature", "/AcroForm << /Fields [5 0 R] /SigFlags 3 >> /DSS << >>", "",
                   {"<< /FT /Sig /T (s) /V 6 0 R >>",
                    "<< /Type /Sig /Filter /Adobe.PPKLite /Contents <00> /ByteRange [0 1 2 3] /Name (Sam Signer) "
                    "/Location (Paris) /Reason (Approved) /M (D:20240101) >>"},
                   {{{Rule::kSignature, "signature"}, "signature", "signer", "Sam Signer"},
                    {{Rule::kSignature, "signature"}, "signature", "location", "Paris"},
                    {{Rule::kSignature, "signature"}, "signature", "reason", "Approved"},
                    {{Rule::kSignature, "signature"}, "signature", "signed", "D:20240101"},
                    {{Rule::kSignature, "/DSS"}, "catalog", "", ""}}},
        SurveyCase{"ThreadLayerAndFileReference",
                   "/Threads [5 0 R] /OCProperties << /OCGs [6 0 R] /D << /Creator (Layer Tool) >> >> "
                   "/Names << /URLS 8 0 R >>",
                   "/Annots [7 0 R]",
                   {"<< /Type /Thread /I << /Title (Kept) /Author (Thread Author) >> >>",
                    "<< /Type /OCG /Name (L) /Usage << /CreatorInfo << /Creator (Layer App) /Subtype /Artwork >> >> >>",
                    std::string("<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 1 1] /T (Ann Commenter) ") +
                        "/FS << /Type /Filespec /UF (notes.txt) /DOS (C:\\\\JDOE\\\\NOTES.TXT) /EF << >> /ID [<aa> <bb>] >> >>",
                    "<< /Names [(http://example.org/) 9 0 R] >>", "<< /S /SIS /ID <01> >>"},
                   {{{Rule::kThreadInformation, "/I"}, "object", "Author", "Thread Author"},
                    {{Rule::kLayerConfiguration, "/Creator"}, "object", "Creator", "Layer Tool"},
                    {{Rule::kUsage, "/CreatorInfo"}, "object", "Creator", "Layer App"},
                    {{Rule::kFileName, "/DOS"}, "file reference", "DOS", "C:\\JDOE\\NOTES.TXT"},
                    {{Rule::kEmbeddedFile, "/ID"}, "file reference", "ID", "aa"},
                    {{Rule::kNameTree, "/URLS"}, "object", "Names", "http://example.org/"},
                    {{Rule::kKept, "comments"}, "comment", "authors", "Ann Commenter"},
                    {{Rule::kKept, "attachments"}, "attachment", "attachments' names", "notes.txt"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A document whose objects cannot all be read still has its survey, saying what ended it.
TEST(Survey, SaysWhatItCouldNotRead) {
  ScratchDir dir;
  Pdf pdf;
  pdf.info = "/Author (A)";
  pdf.catalog_extra = "/PieceInfo << /App << /Private (x) >> >>";
  const std::string bytes = pdf.bytes();
  // The catalog's object cut off in the middle.
  const auto input = dir.write("cut.pdf", bytes.substr(0, bytes.find("/PieceInfo") + 5));
  Quiet quiet;
  const docinfo::Survey survey = docinfo::survey(py_path(input), quiet);
  // This must be an assertion that stops the test, because the next line dereferences the value.
  ASSERT_TRUE(survey.unread);
  EXPECT_FALSE(survey.unread->empty());
}

// The values an incremental update replaced are told as an earlier revision's.
TEST(Survey, TellsWhatEarlierRevisionsHeldThatTheNewestDoesNot) {
  ScratchDir dir;
  Pdf pdf;
  pdf.info = "/Author (Old Author) /Title (Same)";
  const std::string first = pdf.bytes();
  const size_t previous = first.rfind("startxref");
  // "startxref" and its line break take 10 characters, so the number starts at previous + 10 and
  // runs to the next line break. With `previous` at 500 and that break at 513, three digits are
  // taken from 510.
  const std::string xref_at = first.substr(previous + 10, first.find('\n', previous + 10) - previous - 10);
  // The update reuses object number 3, so this dictionary replaces the first one while the old
  // bytes stay in the file.
  const std::string info = "3 0 obj\n<< /Author (New Author) /Title (Same) >>\nendobj\n";
  const size_t info_at = first.size();
  const size_t table_at = info_at + info.size();
  // A table row is exactly 20 bytes: ten digits, a space, five digits, a space, the letter and a
  // two-byte line end. The last place is for the terminating null. An offset of 612 gives
  // "0000000612 00000 n".
  char entry[21];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", info_at);
  // The new table lists one object from number 3, and /Prev leads to the first table for the
  // others. The offsets hold only because the update is appended directly to `first`.
  const std::string update = info + "xref\n3 1\n" + entry + "trailer\n<< /Size 4 /Root 1 0 R /Info 3 0 R /Prev " +
                             xref_at + " >>\nstartxref\n" + std::to_string(table_at) + "\n%%EOF\n";
  const auto input = dir.write("updated.pdf", first + update);
  Quiet quiet;
  const docinfo::Survey survey = docinfo::survey(py_path(input), quiet);
  EXPECT_FALSE(survey.unread) << *survey.unread;
  EXPECT_TRUE(told(survey.findings, {Rule::kEarlierRevision, ""}, "revision", "Author", "Old Author"));
  for (const plain::Told& t : survey.findings.all().at({Rule::kEarlierRevision, ""}).told) {
    EXPECT_NE(t.label, "Title") << "the newest holds the same title";
  }
}

}  // namespace

namespace {

// Document information that is also the catalog is detached as the clearing detaches it, so the
// catalog's own describing entries are found as the clearing removes them.
TEST(Survey, FindsWhatTheClearingRemovesWhereTheInformationIsAlsoTheCatalog) {
  ScratchDir dir;
  Pdf pdf;
  // The trailer's /Info names object 1, the catalog, so the /Author added below belongs to the
  // document information and the /Metadata to the catalog, in one dictionary.
  pdf.info_object = "1 0 R";
  pdf.catalog_extra = "/Author (A) /Metadata 4 0 R";
  pdf.objects = {stream("/Type /Metadata /Subtype /XML", kXmp)};
  Quiet quiet;
  const docinfo::Survey survey = docinfo::survey(py_path(dir.write("in.pdf", pdf.bytes())), quiet);
  EXPECT_FALSE(survey.unread) << *survey.unread;
  EXPECT_TRUE(told(survey.findings, {Rule::kEntry, "/Metadata"}, "catalog", "creator", "Jane Doe"));
}

}  // namespace

namespace {

// A thread's information is one place however many entries it holds: counted once, with its
// entries' names as labels, no more of them than a place keeps (a document of 90,000 entries
// made a line of 1.5 MB and a summary quadratic in them).
TEST(Survey, FindsAThreadsInformationOnceWithinTheLabelsBound) {
  ScratchDir dir;
  Pdf pdf;
  pdf.info = "/Author (A)";
  pdf.catalog_extra = "/Threads [4 0 R]";
  std::string entries;
  // Twice as many distinct keys as a place keeps labels, so reaching exactly the bound at the end
  // shows that the rest were dropped.
  for (size_t i = 0; i < 2 * plain::Findings::kMostLabels; ++i) entries += "/K" + std::to_string(i) + " (v) ";
  pdf.objects = {"<< /Type /Thread /I << " + entries + ">> >>"};
  Quiet quiet;
  const docinfo::Survey survey = docinfo::survey(py_path(dir.write("in.pdf", pdf.bytes())), quiet);
  EXPECT_FALSE(survey.unread) << *survey.unread;
  // Stops the test unless there is exactly one place, since the next line dereferences the first.
  ASSERT_EQ(survey.findings.all().size(), 1U);
  const auto& [place, found] = *survey.findings.all().begin();
  EXPECT_EQ(place.rule, Rule::kThreadInformation);
  EXPECT_EQ(found.count, 1U);
  EXPECT_EQ(found.told.size(), plain::Findings::kMostLabels);
}

}  // namespace

namespace {

// XMP packets are told within a budget of their bytes, all together: those past it are found
// and counted, not decoded (50 compressed packets of 70 MB each, in a file of 3.4 MB, took 9.5 s
// and 3.5 GB).
TEST(Survey, TellsXmpPacketsWithinABudgetOfTheirBytes) {
  ScratchDir dir;
  Pdf pdf;
  pdf.info = "/Author (A)";
  pdf.catalog_extra = "/Metadata 5 0 R";
  pdf.pages = "/Kids [4 0 R] /Count 1";
  std::string late = kXmp;
  // The 8 is the length of "Jane Doe". A different creator lets the last check tell the second
  // packet's value from the first's.
  late.replace(late.find("Jane Doe"), 8, "Told Too Late");
  pdf.objects = {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Metadata 6 0 R >>",
                 stream("/Type /Metadata /Subtype /XML", kXmp + std::string(pdfbridge::Teller::kMostXmpBytes, ' ')),
                 stream("/Type /Metadata /Subtype /XML", late)};
  Quiet quiet;
  const docinfo::Survey survey = docinfo::survey(py_path(dir.write("in.pdf", pdf.bytes())), quiet);
  EXPECT_FALSE(survey.unread) << *survey.unread;
  const plain::Place xmp{Rule::kEntry, "/Metadata"};
  // Both packets are counted, although only one has its values told.
  EXPECT_EQ(survey.findings.count(xmp), 2U);
  EXPECT_TRUE(told(survey.findings, xmp, "catalog", "creator", "Jane Doe"));
  EXPECT_FALSE(told(survey.findings, xmp, "page", "creator", "Told Too Late"));
}

}  // namespace

namespace {

// Document information that a thread or the catalog's name dictionary names as its own is the
// document information for the survey as for the clearing, which leaves it to the emptying:
// neither a thread's information nor a name tree is found in it.
TEST(Survey, KnowsTheInformationWhereAnotherObjectNamesItAsItsOwn) {
  struct Case {
    const char* catalog_extra;
    const char* thread;
  };
  // In the first case object 4 is a thread whose /I is the document information, object 3. In the
  // second the catalog's /Names is object 3, and object 4 is only a filler.
  for (const Case& c : {Case{"/Threads [4 0 R]", "<< /Type /Thread /I 3 0 R >>"}, Case{"/Names 3 0 R", "<< >>"}}) {
    ScratchDir dir;
    Pdf pdf;
    // /Author is what a thread's information would be found by, and /URLS what a name dictionary
    // would be, so either case would yield a finding if object 3 were not recognised as the
    // document information.
    pdf.info = "/Author (Jane) /URLS (http://example.org/)";
    pdf.catalog_extra = c.catalog_extra;
    pdf.objects = {c.thread};
    Quiet quiet;
    const docinfo::Survey survey = docinfo::survey(py_path(dir.write("in.pdf", pdf.bytes())), quiet);
    EXPECT_FALSE(survey.unread) << *survey.unread;
    // The first finding is read only when the expectation fails, and then there is at least one.
    EXPECT_TRUE(survey.findings.empty()) << c.catalog_extra << ": " << survey.findings.all().begin()->first.entry;
  }
}

}  // namespace
