/*
 * Runs require_regular_file on one name in a scratch directory per case and expects either no
 * exception or a Python error of the given type that mentions the name. The whole set of entries
 * is built afresh for each case, and the table row only picks which of them is examined.
 */
#include "docinfo/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "testing/support.h"

namespace {

namespace fs = std::filesystem;
namespace py = pybind11;
using testing_support::py_path;
using testing_support::ScratchDir;

struct FileKindCase {
  const char* name;
  PyObject* const* error;  // nullptr: accepted
  friend void PrintTo(const FileKindCase& c, std::ostream* os) { *os << c.name; }
};

class RequireRegularFile : public testing::TestWithParam<FileKindCase> {};

TEST_P(RequireRegularFile, AcceptsOnlyRegularFiles) {
  ScratchDir dir;
  dir.write("file.pdf", "data");
  fs::create_directory(dir.path() / "dir.pdf");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.pdf").c_str(), 0600), 0);
  // Links are followed, so zero.pdf is judged as the device and link.pdf as the regular file it
  // names. absent.pdf is never created: its row holds that a missing path passes.
  fs::create_symlink("/dev/zero", dir.path() / "zero.pdf");
  fs::create_symlink("file.pdf", dir.path() / "link.pdf");

  const py::str path = py_path(dir.path() / GetParam().name);
  if (GetParam().error == nullptr) {
    EXPECT_NO_THROW(docinfo::require_regular_file(path));
    return;
  }
  try {
    docinfo::require_regular_file(path);
    FAIL() << "no error";
  } catch (py::error_already_set& e) {
    // Subclasses match too, so a row with PyExc_OSError accepts a more specific error, while the
    // directory's row insists on IsADirectoryError.
    EXPECT_TRUE(e.matches(*GetParam().error)) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().name), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequireRegularFile,
    testing::Values(FileKindCase{"file.pdf", nullptr}, FileKindCase{"link.pdf", nullptr},
                    FileKindCase{"dir.pdf", &PyExc_IsADirectoryError},
                    FileKindCase{"fifo.pdf", &PyExc_OSError},
                    FileKindCase{"zero.pdf", &PyExc_OSError},
                    FileKindCase{"absent.pdf", nullptr}),
    [](const auto& info) {
      // A dot is not allowed in a gtest parameter name: "fifo.pdf" becomes "fifo".
      std::string name = info.param.name;
      return name.substr(0, name.find('.'));
    });

}  // namespace
