#include "pdfbridge/info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdfbridge/document.h"
#include "testing/support.h"

namespace {

namespace py = pybind11;
using testing_support::Pdf;
using testing_support::py_path;
using testing_support::ScratchDir;
using testing_support::written;

class Info : public testing_support::PdfFileTest {};

std::vector<std::string> texts(const py::list& list) {
  std::vector<std::string> out;
  for (py::handle item : list) out.push_back(py::str(item).cast<std::string>());
  return out;
}

std::string value_text(const pdfbridge::Info& info, const char* key) {
  return py::str(pdfbridge::info_value(info, py::str(key))).cast<std::string>();
}

TEST_F(Info, ReaderGivesEntriesInFileOrderWithReferencesResolved) {
  Pdf pdf;
  pdf.info = "/Title 4 0 R /Author (Someone) /Producer (maker)";
  pdf.objects = {"(Indirect title)"};
  const pdfbridge::Reader reader = pdfbridge::open_reader(write(pdf));
  const pdfbridge::Info info = pdfbridge::document_info(reader);

  EXPECT_EQ(texts(pdfbridge::info_keys(info)),
            (std::vector<std::string>{"/Title", "/Author", "/Producer"}));
  EXPECT_EQ(value_text(info, "/Title"), "Indirect title");
  EXPECT_EQ(value_text(info, "/Author"), "Someone");
}

TEST_F(Info, DocumentWithoutInfoHasNoEntries) {
  Pdf pdf;
  pdf.has_info = false;
  const pdfbridge::Info info = pdfbridge::document_info(pdfbridge::open_reader(write(pdf)));
  EXPECT_TRUE(info.absent());
  EXPECT_EQ(py::len(pdfbridge::info_keys(info)), 0U);
}

TEST_F(Info, WriterSetsEntriesWithoutDisturbingKeysTakenBefore) {
  Pdf pdf;
  pdf.info = "/Author (A) /Title (T) /Producer (P)";
  pdfbridge::Writer writer = testing_support::cloned(write(pdf));
  py::list keys = pdfbridge::info_keys(pdfbridge::document_info(writer));
  for (py::handle k : keys) pdfbridge::set_info_entry(writer, k, py::str(""));
  pdfbridge::set_info_entry(writer, py::str("/Creator"), py::str("new"));

  const pdfbridge::Info info = pdfbridge::document_info(writer);
  EXPECT_EQ(texts(pdfbridge::info_keys(info)),
            (std::vector<std::string>{"/Author", "/Title", "/Producer", "/Creator"}));
  EXPECT_EQ(value_text(info, "/Title"), "");
  EXPECT_EQ(value_text(info, "/Creator"), "new");
}

TEST_F(Info, WriterWithoutInfoGainsOneWhenAnEntryIsSet) {
  Pdf pdf;
  pdf.has_info = false;
  pdfbridge::Writer writer = testing_support::cloned(write(pdf));
  EXPECT_TRUE(pdfbridge::document_info(writer).absent());
  pdfbridge::set_info_entry(writer, py::str("/Author"), py::str("e"));
  EXPECT_EQ(value_text(pdfbridge::document_info(writer), "/Author"), "e");
}

struct OrphanCase {
  const char* name;
  bool has_info;
  const char* info;
  bool possible;
  friend void PrintTo(const OrphanCase& c, std::ostream* os) { *os << c.name; }
};

class MayLeaveUnreferenced : public testing::TestWithParam<OrphanCase> {};

TEST_P(MayLeaveUnreferenced, OnlyWhenInfoValuesHoldObjects) {
  ScratchDir dir;
  Pdf pdf;
  pdf.has_info = GetParam().has_info;
  pdf.info = GetParam().info;
  pdf.objects = {"(referenced text)"};
  pdfbridge::Writer writer = testing_support::cloned(py_path(dir.write("in.pdf", pdf.bytes())));
  EXPECT_EQ(pdfbridge::may_leave_unreferenced(pdfbridge::document_info(writer)), GetParam().possible);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MayLeaveUnreferenced,
    testing::Values(OrphanCase{"DirectValues", true, "/Author (A) /Count 3 /Trapped /True", false},
                    OrphanCase{"NoInfo", false, "", false},
                    OrphanCase{"IndirectValue", true, "/Title 4 0 R", true},
                    OrphanCase{"ArrayWithReference", true, "/Extra [1 4 0 R]", true},
                    OrphanCase{"DictionaryValue", true, "/Extra << /A 1 >>", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Object 4 is a page, 5 an annotation on it, 6 the page's resources, 7 a string.
struct RoleCase {
  const char* name;
  const char* info;
  const char* info_object;
  const char* annotation;
  bool more;
  friend void PrintTo(const RoleCase& c, std::ostream* os) { *os << c.name; }
};

class InfoHoldsMore : public testing::TestWithParam<RoleCase> {};

TEST_P(InfoHoldsMore, WhenAPartOfTheDocumentMayBeTheSameObject) {
  ScratchDir dir;
  Pdf pdf;
  pdf.info = GetParam().info;
  pdf.info_object = GetParam().info_object;
  pdf.pages = "/Kids [4 0 R] /Count 1";
  pdf.objects = {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [5 0 R] /Resources 6 0 R >>",
                 std::string("<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] ") + GetParam().annotation + " >>",
                 "<< /Font << >> >>", "(indirect title)"};
  pdfbridge::Writer writer = testing_support::cloned(py_path(dir.write("in.pdf", pdf.bytes())));
  EXPECT_EQ(pdfbridge::info_holds_more_than_information(writer), GetParam().more);
}

// Holding only information, it is emptied in place for every referrer; anything else may be
// another part of the document.
const char* const kOnlyInformation = "/Author (A) /Title 7 0 R /Keywords <4142> /Trapped /True";
INSTANTIATE_TEST_SUITE_P(
    Cases, InfoHoldsMore,
    testing::Values(RoleCase{"OnlyInformation", kOnlyInformation, "3 0 R", "", false},
                    RoleCase{"ReferredToFromAnAnnotation", kOnlyInformation, "3 0 R", "/Data [3 0 R]", false},
                    RoleCase{"ReferringToItself", "/Author (A) /Self 3 0 R", "3 0 R", "", true},
                    RoleCase{"AnotherName", "/Author (A) /Kind /Report", "3 0 R", "", true},
                    RoleCase{"Resources", "", "6 0 R", "", true},
                    RoleCase{"Catalog", "", "1 0 R", "", true},
                    RoleCase{"PageTree", "", "2 0 R", "", true},
                    RoleCase{"Page", "", "4 0 R", "", true},
                    RoleCase{"Annotation", "", "5 0 R", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Info, DetachedInfoHasTheSameEntriesAndLeavesThePageTreeAlone) {
  Pdf pdf;
  pdf.info_object = "2 0 R";
  pdf.pages = "/Kids [4 0 R] /Count 1 /Author (A) /Title 5 0 R /Keywords [<414243>]";
  pdf.objects = {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>", "(PAGE-TREE-TITLE)"};
  pdfbridge::Writer writer = testing_support::cloned(write(pdf));
  pdfbridge::detach_info(writer);

  py::list keys = pdfbridge::info_keys(pdfbridge::document_info(writer));
  EXPECT_EQ(texts(keys), (std::vector<std::string>{"/Type", "/Kids", "/Count", "/Author", "/Title", "/Keywords"}));
  for (py::handle k : keys) pdfbridge::set_info_entry(writer, k, py::str(""));

  pdfbridge::Reader reread = pdfbridge::open_reader(
      py_path(dir_.write("out.pdf", written(writer))));
  EXPECT_EQ(py::len(reread.object().attr("pages")), 1U);
  EXPECT_EQ(value_text(pdfbridge::document_info(reread), "/Count"), "");
  // The page tree keeps what it needs and none of the standard information.
  py::object tree = reread.object().attr("trailer")["/Root"]["/Pages"];
  EXPECT_NE(reread.object().attr("trailer").attr("raw_get")("/Info").attr("idnum").cast<long>(),
            tree.attr("indirect_reference").attr("idnum").cast<long>());
  for (const char* gone : {"/Author", "/Title", "/Keywords"}) EXPECT_FALSE(tree.contains(gone)) << gone;
  EXPECT_EQ(tree["/Count"].cast<long>(), 1);
}

}  // namespace
