#include "docinfo/clearing.h"

#include <gtest/gtest.h>

#include "testing/support.h"

namespace {

namespace py = pybind11;
using testing_support::CapturedStdout;
using testing_support::Pdf;
using testing_support::py_path;
using testing_support::read_file;
using testing_support::ScratchDir;

// The copy's entries as "key=value" texts, read back by pypdf itself (not through the bridge
// whose clearing is under test).
std::vector<std::string> entries_of(const std::filesystem::path& path) {
  py::object info = py::module_::import("pypdf").attr("PdfReader")(py_path(path)).attr("metadata");
  std::vector<std::string> out;
  for (auto [k, v] : py::dict(info)) out.push_back(py::str(k).cast<std::string>() + "=" + py::str(v).cast<std::string>());
  return out;
}

struct ClearingCase {
  const char* name;
  bool has_info;
  const char* info;
  std::vector<std::string> entries;
  friend void PrintTo(const ClearingCase& c, std::ostream* os) { *os << c.name; }
};

class Clear : public testing::TestWithParam<ClearingCase> {};

TEST_P(Clear, EmptiesEveryEntryAndStampsTheAuthor) {
  ScratchDir dir;
  Pdf pdf;
  pdf.has_info = GetParam().has_info;
  pdf.info = GetParam().info;
  const auto input = dir.write("report.pdf", pdf.bytes());
  const std::string before = read_file(input);

  CapturedStdout out;
  docinfo::clear(py_path(input));

  EXPECT_EQ(entries_of(dir.path() / "report_output.pdf"), GetParam().entries);
  EXPECT_EQ(read_file(input), before);
  std::string listing = "メタデータを削除します↓\nmetadata deleted.\nメタデータを表示します↓\n";
  for (const auto& entry : GetParam().entries) {
    const auto eq = entry.find('=');
    listing += entry.substr(0, eq) + " : " + entry.substr(eq + 1) + "\n";
  }
  EXPECT_EQ(out.text(), listing);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Clear,
    testing::Values(
        ClearingCase{"AuthorTitleProducer", true, "/Author (A) /Title (T) /Producer (P)",
                     {"/Author=e", "/Title=", "/Producer="}},
        ClearingCase{"NoAuthor", true, "/Title (T)", {"/Title=", "/Author=e"}},
        ClearingCase{"EmptyDictionary", true, "", {"/Author=e"}},
        ClearingCase{"NoInfo", false, "", {"/Author=e"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Clear, UnreadableInputFailsBeforeTheDeletedMessageAndWritesNothing) {
  ScratchDir dir;
  const auto input = dir.write("broken.pdf", "not a pdf at all");
  CapturedStdout out;
  EXPECT_THROW(docinfo::clear(py_path(input)), py::error_already_set);
  EXPECT_EQ(out.text(), "メタデータを削除します↓\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "broken_output.pdf"));
}

}  // namespace
