#include "pdfbridge/pypdf.h"

#include <gtest/gtest.h>

#include "testing/support.h"

namespace {

namespace py = pybind11;
using testing_support::Pdf;
using testing_support::py_path;
using testing_support::ScratchDir;

std::vector<std::string> texts(const py::list& list) {
  std::vector<std::string> out;
  for (py::handle item : list) out.push_back(py::str(item).cast<std::string>());
  return out;
}

std::string value_text(py::handle info, const char* key) {
  return py::str(pdfbridge::info_value(info, py::str(key))).cast<std::string>();
}

class PypdfBridge : public testing::Test {
 protected:
  py::str write(const Pdf& pdf) { return py_path(dir_.write("in.pdf", pdf.bytes())); }
  ScratchDir dir_;
};

TEST_F(PypdfBridge, ReaderGivesEntriesInFileOrderWithReferencesResolved) {
  Pdf pdf;
  pdf.info = "/Title 4 0 R /Author (Someone) /Producer (maker)";
  pdf.objects = {"(Indirect title)"};
  py::object info = pdfbridge::document_info(pdfbridge::open_reader(write(pdf)));

  EXPECT_EQ(texts(pdfbridge::info_keys(info)),
            (std::vector<std::string>{"/Title", "/Author", "/Producer"}));
  EXPECT_EQ(value_text(info, "/Title"), "Indirect title");
  EXPECT_EQ(value_text(info, "/Author"), "Someone");
}

TEST_F(PypdfBridge, DocumentWithoutInfoHasNoEntries) {
  Pdf pdf;
  pdf.has_info = false;
  py::object info = pdfbridge::document_info(pdfbridge::open_reader(write(pdf)));
  EXPECT_TRUE(info.is_none());
  EXPECT_EQ(py::len(pdfbridge::info_keys(info)), 0U);
}

TEST_F(PypdfBridge, MissingFileRaisesFileNotFoundError) {
  try {
    pdfbridge::open_reader(py_path(dir_.path() / "absent.pdf"));
    FAIL() << "no error for a missing file";
  } catch (py::error_already_set& e) {
    EXPECT_TRUE(e.matches(PyExc_FileNotFoundError));
  }
}

TEST_F(PypdfBridge, WriterSetsEntriesWithoutDisturbingKeysTakenBefore) {
  Pdf pdf;
  pdf.info = "/Author (A) /Title (T) /Producer (P)";
  py::object writer = pdfbridge::clone_writer(write(pdf));
  py::list keys = pdfbridge::info_keys(pdfbridge::document_info(writer));
  for (py::handle k : keys) pdfbridge::set_info_entry(writer, k, py::str(""));
  pdfbridge::set_info_entry(writer, py::str("/Creator"), py::str("new"));

  py::object info = pdfbridge::document_info(writer);
  EXPECT_EQ(texts(pdfbridge::info_keys(info)),
            (std::vector<std::string>{"/Author", "/Title", "/Producer", "/Creator"}));
  EXPECT_EQ(value_text(info, "/Title"), "");
  EXPECT_EQ(value_text(info, "/Creator"), "new");
}

TEST_F(PypdfBridge, WriterWithoutInfoGainsOneWhenAnEntryIsSet) {
  Pdf pdf;
  pdf.has_info = false;
  py::object writer = pdfbridge::clone_writer(write(pdf));
  EXPECT_TRUE(pdfbridge::document_info(writer).is_none());
  pdfbridge::set_info_entry(writer, py::str("/Author"), py::str("e"));
  EXPECT_EQ(value_text(pdfbridge::document_info(writer), "/Author"), "e");
}

TEST_F(PypdfBridge, WrittenCopyKeepsHeaderAndDropsXmpAndOrphans) {
  Pdf pdf;
  pdf.header = "%PDF-1.7";
  pdf.info = "/Title 5 0 R";
  pdf.catalog_extra = "/Metadata 4 0 R";
  pdf.objects = {"<< /Type /Metadata /Subtype /XML /Length 9 >>\nstream\nXMP-SECRT\nendstream",
                 "(old title text)"};
  py::object writer = pdfbridge::clone_writer(write(pdf));
  ASSERT_TRUE(pdfbridge::may_leave_unreferenced(writer, pdfbridge::document_info(writer)));
  pdfbridge::set_info_entry(writer, py::str("/Title"), py::str(""));
  pdfbridge::drop_xmp(writer);
  pdfbridge::drop_unreferenced(writer);

  py::object file = py::module_::import("io").attr("BytesIO")();
  pdfbridge::write(writer, file);
  pdfbridge::close(writer);
  const auto bytes = file.attr("getvalue")().cast<std::string>();

  EXPECT_EQ(bytes.rfind("%PDF-1.7\n", 0), 0U);
  EXPECT_EQ(bytes.find("XMP-SECRT"), std::string::npos);
  EXPECT_EQ(bytes.find("old title text"), std::string::npos);
  EXPECT_EQ(bytes.find("/Metadata"), std::string::npos);
}

struct OrphanCase {
  const char* name;
  bool has_info;
  const char* info;
  const char* catalog_extra;
  bool possible;
  friend void PrintTo(const OrphanCase& c, std::ostream* os) { *os << c.name; }
};

class MayLeaveUnreferenced : public testing::TestWithParam<OrphanCase> {};

TEST_P(MayLeaveUnreferenced, OnlyWhenInfoOrXmpHoldObjects) {
  ScratchDir dir;
  Pdf pdf;
  pdf.has_info = GetParam().has_info;
  pdf.info = GetParam().info;
  pdf.catalog_extra = GetParam().catalog_extra;
  pdf.objects = {"(referenced text)", "<< /Length 3 >>\nstream\nxmp\nendstream"};
  py::object writer = pdfbridge::clone_writer(py_path(dir.write("in.pdf", pdf.bytes())));
  EXPECT_EQ(pdfbridge::may_leave_unreferenced(writer, pdfbridge::document_info(writer)),
            GetParam().possible);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MayLeaveUnreferenced,
    testing::Values(OrphanCase{"DirectValues", true, "/Author (A) /Count 3 /Trapped /True", "", false},
                    OrphanCase{"NoInfo", false, "", "", false},
                    OrphanCase{"IndirectValue", true, "/Title 4 0 R", "", true},
                    OrphanCase{"ArrayWithReference", true, "/Extra [1 4 0 R]", "", true},
                    OrphanCase{"DictionaryValue", true, "/Extra << /A 1 >>", "", true},
                    OrphanCase{"Xmp", true, "/Author (A)", "/Metadata 5 0 R", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
