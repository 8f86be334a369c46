#include "app/dialogue.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/support.h"

namespace {

namespace fs = std::filesystem;
namespace py = pybind11;
using testing_support::CapturedStdout;
using testing_support::Pdf;
using testing_support::py_path;
using testing_support::ScratchDir;
using testing_support::StdinFrom;

struct PathCase {
  const char* argument;  // under the scratch directory
  const char* full_path;
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.argument; }
};

class AbsolutePath : public testing::TestWithParam<PathCase> {};

// top/link is a link to ../real/sub, so top/link/.. is real/ to the system, not top/.
TEST_P(AbsolutePath, NamesWhatTheSystemOpens) {
  ScratchDir dir;
  fs::create_directories(dir.path() / "top/plain");
  fs::create_directories(dir.path() / "real/sub");
  fs::create_directory_symlink("../real/sub", dir.path() / "top/link");
  const std::string base = dir.path().string() + "/";

  EXPECT_EQ(app::absolute_path(py::str(base + GetParam().argument)).cast<std::string>(),
            base + GetParam().full_path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AbsolutePath,
    testing::Values(PathCase{"top/link/../a.pdf", "real/a.pdf"},
                    PathCase{"top/link/../../top/a.pdf", "top/a.pdf"},
                    PathCase{"top/plain/../a.pdf", "top/a.pdf"},
                    PathCase{"top/missing/../a.pdf", "top/a.pdf"},
                    PathCase{"top/./link//a.pdf", "top/link/a.pdf"},
                    PathCase{"top/link/..", "top"}));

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
  app::display(py_path(dir.write("in.pdf", pdf.bytes())));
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
  EXPECT_THROW(app::display(py_path(dir.path() / "absent.pdf")), py::error_already_set);
  EXPECT_EQ(out.text(), kHeading);
}

TEST(Clear, SaysWhenTheEntriesAreEmptiedThenListsTheCopy) {
  ScratchDir dir;
  Pdf pdf;
  pdf.info = "/Author (A) /Title (T)";
  CapturedStdout out;
  app::clear(py_path(dir.write("report.pdf", pdf.bytes())));
  EXPECT_EQ(out.text(), std::string("メタデータを削除します↓\nmetadata deleted.\n") + kHeading +
                            "/Author : e\n/Title : \n");
}

TEST(Clear, UnreadableInputFailsBeforeTheDeletedMessage) {
  ScratchDir dir;
  CapturedStdout out;
  EXPECT_THROW(app::clear(py_path(dir.write("broken.pdf", "not a pdf at all"))), py::error_already_set);
  EXPECT_EQ(out.text(), "メタデータを削除します↓\n");
}

constexpr const char* kEcho = "file extension:.pdf\n";
constexpr const char* kPrompt =
    "How do you handle this file's metadata ? (d: delete, other: not delete, display metadata): ";
constexpr const char* kClosing = "終了するにはキーを押してください\n";

class SysArgv {
 public:
  explicit SysArgv(const py::list& argv) {
    py::module_ sys = py::module_::import("sys");
    original_ = sys.attr("argv");
    sys.attr("argv") = argv;
  }
  ~SysArgv() {
    try {
      py::module_::import("sys").attr("argv") = original_;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "sys.argv not restored: " << e.what();
    }
  }
  SysArgv(const SysArgv&) = delete;
  SysArgv& operator=(const SysArgv&) = delete;

 private:
  py::object original_;
};

struct PauseCase {
  const char* name;
  bool window_closes;
  bool document_readable;
  int status;
  bool pauses_after_failure;
  friend void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }
};

class FailurePause : public testing::TestWithParam<PauseCase> {};

// A window opened for the process alone closes when it ends: a failure is followed by the
// closing line and a pause, so that its report can be read. Anywhere else the failure ends
// the run at once.
TEST_P(FailurePause, OnlyWhenTheWindowIsTheProcesssAlone) {
  ScratchDir dir;
  Pdf pdf;
  pdf.info = "/Author (A)";
  const auto document = dir.write("in.pdf", GetParam().document_readable ? pdf.bytes() : "broken");
  SysArgv argv(py::make_tuple("pdf-docinfo", py_path(document)));
  StdinFrom in("x\nfirst\nsecond\n");
  CapturedStdout out;

  EXPECT_EQ(app::run(GetParam().window_closes), GetParam().status);

  std::string shown = kHeading;
  if (GetParam().document_readable) shown += std::string("/Author : A\n") + kClosing;
  if (GetParam().pauses_after_failure) shown += kClosing;
  EXPECT_TRUE(out.text().ends_with(std::string(kEcho) + kPrompt + shown)) << out.text();
  const bool one_line_read = GetParam().document_readable || GetParam().pauses_after_failure;
  EXPECT_EQ(in.rest(), one_line_read ? "second\n" : "first\nsecond\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailurePause,
    testing::Values(PauseCase{"FailureInAWindowOfItsOwn", true, false, 1, true},
                    PauseCase{"FailureInASharedWindow", false, false, 1, false},
                    PauseCase{"CompletedRunInAWindowOfItsOwn", true, true, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
