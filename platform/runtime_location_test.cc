#include "platform/runtime_location.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>

#include <string>

namespace {

namespace py = pybind11;

std::string text(const wchar_t* wide) {
  return py::reinterpret_steal<py::str>(PyUnicode_FromWideChar(wide, -1)).cast<std::string>();
}

// The test binaries sit where the tool does, so the runtime found is the one this process runs:
// the portable runtime as its home, or the environment's interpreter as its executable.
TEST(LocateRuntime, FindsTheRuntimeBesideTheExecutable) {
  PyConfig config;
  PyConfig_InitIsolatedConfig(&config);
  platform::locate_runtime(&config);
  py::module_ sys = py::module_::import("sys");
  if (config.home != nullptr) {
    EXPECT_EQ(text(config.home), sys.attr("prefix").cast<std::string>());
    EXPECT_EQ(config.module_search_paths_set, 1);
  } else {
    ASSERT_NE(config.executable, nullptr);
    EXPECT_EQ(text(config.executable), sys.attr("executable").cast<std::string>());
  }
  PyConfig_Clear(&config);
}

}  // namespace
