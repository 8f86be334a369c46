#include "docinfo/output_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "plain/file_system.h"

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

void write_copy(const fs::path& input, const char* text = "copy") {
  docinfo::write_output_copy(py_path(input), [text](py::handle f) { write_text(f, text); });
}

struct ModeCase {
  fs::perms input;
  mode_t umask;
  fs::perms copy;
  friend void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << std::oct << static_cast<unsigned>(c.input) << " umask " << c.umask;
  }
};

class OutputCopyMode : public testing::TestWithParam<ModeCase> {};

TEST_P(OutputCopyMode, IsTheInputsLessTheUmask) {
  ScratchDir dir;
  const auto input = dir.write("in.pdf", "input");
  fs::permissions(input, GetParam().input);
  const mode_t old_mask = ::umask(GetParam().umask);
  write_copy(input, "new");
  ::umask(old_mask);

  EXPECT_EQ(read_file(dir.path() / "in_output.pdf"), "new");
  EXPECT_EQ(fs::status(dir.path() / "in_output.pdf").permissions(), GetParam().copy);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"in.pdf", "in_output.pdf"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputCopyMode,
    testing::Values(ModeCase{fs::perms(0600), 022, fs::perms(0600)},
                    ModeCase{fs::perms(0644), 022, fs::perms(0644)},
                    ModeCase{fs::perms(0666), 027, fs::perms(0640)},
                    ModeCase{fs::perms(04755), 0, fs::perms(0755)}));

TEST(WriteOutputCopy, FailureInTheMiddleKeepsTheEarlierCopyAndLeavesNoTemporary) {
  ScratchDir dir;
  const auto input = dir.write("in.pdf", "input");
  dir.write("in_output.pdf", "earlier");
  EXPECT_THROW(docinfo::write_output_copy(py_path(input),
                                          [](py::handle f) {
                                            write_text(f, "partial");
                                            throw py::value_error("serialization failed");
                                          }),
               py::value_error);
  EXPECT_EQ(read_file(dir.path() / "in_output.pdf"), "earlier");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"in.pdf", "in_output.pdf"}));
}

// The bytes go to a new file beside the output name; the earlier copy keeps its bytes until the
// new file is complete and takes its place, under its name, with nothing else left behind. A
// failure with no earlier copy leaves none.
TEST(WriteOutputCopy, TheOutputNameChangesOnlyOnceTheCopyIsComplete) {
  ScratchDir dir;
  const auto input = dir.write("in.pdf", "input");
  const fs::path output = dir.path() / "in_output.pdf";
  dir.write("in_output.pdf", "earlier");
  docinfo::write_output_copy(py_path(input), [&](py::handle f) {
    write_text(f, "new contents");
    f.attr("flush")();
    EXPECT_EQ(names_in(dir.path()).size(), 3U);
    EXPECT_EQ(read_file(output), "earlier");
  });
  EXPECT_EQ(read_file(output), "new contents");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"in.pdf", "in_output.pdf"}));

  const auto other = dir.write("other.pdf", "input");
  EXPECT_THROW(docinfo::write_output_copy(py_path(other), [](py::handle f) {
    write_text(f, "partial");
    throw py::value_error("serialization failed");
  }), py::value_error);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"in.pdf", "in_output.pdf", "other.pdf"}));
}

// The system's file system, but for a sync or a move that fails with `error`.
class FailingFiles : public plain::FileSystem {
 public:
  FailingFiles(bool sync, plain::SystemError error) : sync_(sync), error_(error) {}

  plain::SystemError create_new(const fs::path& path, unsigned mode, intptr_t& handle) override {
    return system_.create_new(path, mode, handle);
  }
  bool name_taken(plain::SystemError error) const override { return system_.name_taken(error); }
  plain::SystemError sync(intptr_t handle) override { return sync_ ? error_ : system_.sync(handle); }
  void close(intptr_t handle) override { system_.close(handle); }
  plain::SystemError replace(const fs::path& from, const fs::path& to) override {
    return sync_ ? system_.replace(from, to) : error_;
  }
  void remove(const fs::path& path) override { system_.remove(path); }

 private:
  plain::FileSystem& system_ = plain::system_file_system();
  bool sync_;
  plain::SystemError error_;
};

TEST(WriteOutputCopy, AFailingSyncOrMoveRaisesTheSystemsErrorNamingTheCopyAndKeepsTheEarlierOne) {
  for (const bool sync : {true, false}) {
    ScratchDir dir;
    const auto input = dir.write("in.pdf", "input");
    dir.write("in_output.pdf", "earlier");
    FailingFiles files(sync, sync ? ENOSPC : EACCES);
    try {
      docinfo::write_output_copy(py_path(input), [](py::handle f) { write_text(f, "new"); }, files);
      ADD_FAILURE() << "no error";
    } catch (py::error_already_set& e) {
      EXPECT_TRUE(e.matches(sync ? PyExc_OSError : PyExc_PermissionError)) << e.what();
      EXPECT_EQ(e.value().attr("errno").cast<int>(), sync ? ENOSPC : EACCES);
      EXPECT_EQ(py::str(e.value().attr("filename")).cast<std::string>(), (dir.path() / "in_output.pdf").string());
    }
    EXPECT_EQ(read_file(dir.path() / "in_output.pdf"), "earlier");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"in.pdf", "in_output.pdf"}));
  }
}

TEST(WriteOutputCopy, ReplacesSymlinkAndHardLinkInsteadOfWritingThrough) {
  ScratchDir dir;
  dir.write("other.pdf", "other bytes");
  const auto sym_input = dir.write("sym.pdf", "input");
  const auto hard_input = dir.write("hard.pdf", "input");
  fs::create_symlink(dir.path() / "other.pdf", dir.path() / "sym_output.pdf");
  fs::create_hard_link(dir.path() / "other.pdf", dir.path() / "hard_output.pdf");

  for (const auto& input : {sym_input, hard_input}) {
    write_copy(input);
    const fs::path copy = dir.path() / (input.stem().string() + "_output.pdf");
    EXPECT_FALSE(fs::is_symlink(copy));
    EXPECT_EQ(read_file(copy), "copy");
  }
  EXPECT_EQ(read_file(dir.path() / "other.pdf"), "other bytes");
}

// The input and its output name are one file: replacing the output would replace the input.
class SameFile : public testing::TestWithParam<const char*> {};

TEST_P(SameFile, IsRefusedBeforeAnythingIsWritten) {
  ScratchDir dir;
  const fs::path real = dir.write("real.pdf", "the only data");
  const std::string how = GetParam();
  fs::path input = dir.path() / "a.pdf";
  if (how == "input-links-to-output") {
    fs::rename(real, dir.path() / "a_output.pdf");
    fs::create_symlink("a_output.pdf", input);
  } else if (how == "output-links-to-input") {
    fs::rename(real, input);
    fs::create_symlink("a.pdf", dir.path() / "a_output.pdf");
  } else {
    fs::rename(real, input);
    fs::create_hard_link(input, dir.path() / "a_output.pdf");
  }
  const auto before = names_in(dir.path());

  try {
    write_copy(input);
    FAIL() << "no error";
  } catch (py::error_already_set& e) {
    EXPECT_TRUE(e.matches(py::module_::import("shutil").attr("SameFileError")));
    EXPECT_NE(std::string(e.what()).find("same file"), std::string::npos);
  }
  EXPECT_EQ(read_file(input), "the only data");
  EXPECT_EQ(names_in(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, SameFile,
                         testing::Values("input-links-to-output", "output-links-to-input",
                                         "hard-link"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

TEST(WriteOutputCopy, MissingDirectoryRaisesOSErrorNamingTheOutput) {
  try {
    docinfo::write_output_copy(py::str("/nonexistent-dir/in.pdf"), [](py::handle) {});
    FAIL() << "no error";
  } catch (py::error_already_set& e) {
    EXPECT_TRUE(e.matches(PyExc_FileNotFoundError));
    EXPECT_NE(std::string(e.what()).find("/nonexistent-dir/in"), std::string::npos);
  }
}

}  // namespace
