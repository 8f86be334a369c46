#include "platform/runtime_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <pybind11/eval.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "testing/support.h"

namespace {

namespace py = pybind11;

struct OsErrorCase {
  int error;
  const char* message;
  PyObject* type;
  std::string text;
};

TEST(RaiseOsError, RaisesTheSubclassOfTheNumberWithTheFileAndTheText) {
  const OsErrorCase cases[] = {
      {ENOENT, nullptr, PyExc_FileNotFoundError, std::strerror(ENOENT)},
      {EACCES, "Permission denied: write-protected", PyExc_PermissionError, "Permission denied: write-protected"},
      {EINVAL, "Not a regular file", PyExc_OSError, "Not a regular file"},
  };
  for (const OsErrorCase& c : cases) {
    try {
      platform::raise_os_error(c.error, py::str("some.pdf"), c.message);
      ADD_FAILURE() << "nothing raised for " << c.error;
    } catch (py::error_already_set& e) {
      EXPECT_TRUE(e.matches(c.type)) << c.error;
      EXPECT_EQ(e.value().attr("errno").cast<int>(), c.error);
      EXPECT_EQ(e.value().attr("strerror").cast<std::string>(), c.text);
      EXPECT_EQ(e.value().attr("filename").cast<std::string>(), "some.pdf");
    }
  }
}

// Whether the descriptor `fd` is open.
bool is_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

struct UnmadeFileCase {
  const char* name;
  // What stands for the runtime's io.BufferedWriter meanwhile, a function `writer` (nullptr: the
  // runtime's own).
  const char* writer;
  PyObject* raised;
  // Whether the writer handed the descriptor's number to another file, which must stay open.
  bool number_reused;
};

// However far the file object got, the handle is closed when it fails, and only while it is
// still the one given.
TEST(RuntimeFile, ClosesTheHandleOnceWhenNoFileObjectCanBeMade) {
  const UnmadeFileCase cases[] = {
      {"a directory, which no file object takes", nullptr, PyExc_IsADirectoryError, false},
      {"no memory for the buffer", "def writer(raw, size):\n    raise MemoryError\n", PyExc_MemoryError, false},
      {"the raw file closed and its number taken by another file",
       "def writer(raw, size):\n"
       "    number = raw.fileno()\n"
       "    raw.close()\n"
       "    other = os.open(path, os.O_RDONLY)\n"
       "    if other != number:\n"
       "        os.dup2(other, number)\n"
       "        os.close(other)\n"
       "    raise MemoryError\n",
       PyExc_MemoryError, true},
  };
  py::module_ io = py::module_::import("io");
  const py::object runtime_writer = io.attr("BufferedWriter");
  for (const UnmadeFileCase& c : cases) {
    testing_support::ScratchDir dir;
    const auto path = dir.write("staged", "");
    const int fd = c.writer != nullptr ? ::open(path.c_str(), O_WRONLY | O_CLOEXEC)
                                       : ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << c.name;
    py::dict scope;
    scope["os"] = py::module_::import("os");
    scope["path"] = testing_support::py_path(path);
    if (c.writer != nullptr) {
      py::exec(c.writer, scope);
      io.attr("BufferedWriter") = scope["writer"];
    }
    try {
      platform::runtime_file(fd, 4096);
      ADD_FAILURE() << "nothing raised: " << c.name;
    } catch (py::error_already_set& e) {
      EXPECT_TRUE(e.matches(c.raised)) << c.name << ": " << e.what();
    }
    io.attr("BufferedWriter") = runtime_writer;
    EXPECT_EQ(is_open(fd), c.number_reused) << c.name;
    if (c.number_reused) ::close(fd);
  }
}

}  // namespace
