#include "docinfo/output_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testing/support.h"

namespace {

namespace fs = std::filesystem;
namespace py = pybind11;
using testing_support::py_path;
using testing_support::read_file;
using testing_support::ScratchDir;

struct NamingCase {
  const char* input;
  const char* output;
  friend void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.input; }
};

class OutputCopyPath : public testing::TestWithParam<NamingCase> {};

TEST_P(OutputCopyPath, ReplacesTheExtension) {
  EXPECT_EQ(docinfo::output_copy_path(py::str(GetParam().input)).cast<std::string>(),
            GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputCopyPath,
    testing::Values(NamingCase{"/docs/report.pdf", "/docs/report_output.pdf"},
                    NamingCase{"/docs/report_output.pdf", "/docs/report_output_output.pdf"},
                    NamingCase{"/a.b/c.d.pdf", "/a.b/c.d_output.pdf"},
                    NamingCase{"/docs/.pdf", "/docs/.pdf_output.pdf"}));

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void write_text(py::handle file, const char* text) {
  file.attr("write")(py::bytes(text));
}

TEST(ReplaceFile, CreatesTheFileWithTheUmaskMode) {
  ScratchDir dir;
  const mode_t old_mask = ::umask(027);
  docinfo::replace_file(py_path(dir.path() / "out.pdf"), [](py::handle f) { write_text(f, "new"); });
  ::umask(old_mask);

  EXPECT_EQ(read_file(dir.path() / "out.pdf"), "new");
  EXPECT_EQ(fs::status(dir.path() / "out.pdf").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.pdf"});
}

TEST(ReplaceFile, FailureInTheMiddleKeepsTheEarlierFileAndLeavesNoTemporary) {
  ScratchDir dir;
  dir.write("out.pdf", "earlier");
  EXPECT_THROW(docinfo::replace_file(py_path(dir.path() / "out.pdf"),
                                     [](py::handle f) {
                                       write_text(f, "partial");
                                       throw py::value_error("serialization failed");
                                     }),
               py::value_error);
  EXPECT_EQ(read_file(dir.path() / "out.pdf"), "earlier");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.pdf"});
}

TEST(ReplaceFile, ReplacesSymlinkAndHardLinkInsteadOfWritingThrough) {
  ScratchDir dir;
  dir.write("input.pdf", "input bytes");
  fs::create_symlink(dir.path() / "input.pdf", dir.path() / "sym.pdf");
  fs::create_hard_link(dir.path() / "input.pdf", dir.path() / "hard.pdf");

  for (const char* name : {"sym.pdf", "hard.pdf"}) {
    docinfo::replace_file(py_path(dir.path() / name), [](py::handle f) { write_text(f, "copy"); });
    EXPECT_FALSE(fs::is_symlink(dir.path() / name));
    EXPECT_EQ(read_file(dir.path() / name), "copy");
  }
  EXPECT_EQ(read_file(dir.path() / "input.pdf"), "input bytes");
}

TEST(ReplaceFile, UnwritableDirectoryRaisesOSErrorNamingTheOutput) {
  try {
    docinfo::replace_file(py::str("/nonexistent-dir/out.pdf"), [](py::handle) {});
    FAIL() << "no error";
  } catch (py::error_already_set& e) {
    EXPECT_TRUE(e.matches(PyExc_FileNotFoundError));
    EXPECT_NE(std::string(e.what()).find("/nonexistent-dir/out.pdf"), std::string::npos);
  }
}

}  // namespace
