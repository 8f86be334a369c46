#include "docinfo/listing.h"

#include <gtest/gtest.h>

#include "testing/support.h"

namespace {

namespace py = pybind11;
using testing_support::CapturedStdout;
using testing_support::Pdf;
using testing_support::py_path;
using testing_support::ScratchDir;

constexpr const char* kHeading = "メタデータを表示します↓\n";

struct ListingCase {
  const char* name;
  bool has_info;
  const char* info;
  const char* lines;
  friend void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }
};

class Display : public testing::TestWithParam<ListingCase> {};

TEST_P(Display, ListsOneLinePerEntry) {
  ScratchDir dir;
  Pdf pdf;
  pdf.has_info = GetParam().has_info;
  pdf.info = GetParam().info;
  CapturedStdout out;
  docinfo::display(py_path(dir.write("in.pdf", pdf.bytes())));
  EXPECT_EQ(out.text(), std::string(kHeading) + GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Display,
    testing::Values(
        ListingCase{"Entries", true, "/Author (Someone) /Title (T)",
                    "/Author : Someone\n/Title : T\n"},
        ListingCase{"EmptyValue", true, "/Subject ()", "/Subject : \n"},
        ListingCase{"EmptyDictionary", true, "", ""},
        ListingCase{"NoInfo", false, "", ""},
        ListingCase{"ControlCharacters", true,
                    // UTF-16 "a\nb\x1b[2J": ESC cannot be written in PDFDocEncoding.
                    "/Title <FEFF0061000A0062001B005B0032004A> /Bad#0AKey (v)",
                    "/Title : a\\nb\\x1b[2J\n/Bad\\nKey : v\n"},
        ListingCase{"NonTextValues", true, "/Trapped /True /Count 3 /Flag true",
                    "/Trapped : /True\n/Count : 3\n/Flag : True\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Display, MissingFileFailsAfterTheHeading) {
  ScratchDir dir;
  CapturedStdout out;
  EXPECT_THROW(docinfo::display(py_path(dir.path() / "absent.pdf")), py::error_already_set);
  EXPECT_EQ(out.text(), kHeading);
}

TEST(ReadBack, ListsTheOutputCopyOfTheInput) {
  ScratchDir dir;
  Pdf copy;
  copy.info = "/Author (e)";
  dir.write("report_output.pdf", copy.bytes());
  CapturedStdout out;
  docinfo::read_back(py_path(dir.path() / "report.pdf"));
  EXPECT_EQ(out.text(), std::string(kHeading) + "/Author : e\n");
}

}  // namespace
