#include "platform/runtime_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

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

}  // namespace
