#include "platform/runtime_location.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>

#include <filesystem>
#include <string>

#include "python_names.h"

namespace {

namespace py = pybind11;

std::string text(const wchar_t* wide) {
  return py::reinterpret_steal<py::str>(PyUnicode_FromWideChar(wide, -1)).cast<std::string>();
}

// The test binaries sit where the tool does, beside the build tree's environment, whose path the
// build states (PDF_DOCINFO_RUNTIME_ENVIRONMENT): the runtime found must be that one, and the
// runtime this process started from it must take it as its prefix and nothing of the machine's.
TEST(LocateRuntime, FindsTheBuildTreesEnvironmentBesideTheExecutable) {
  const std::filesystem::path environment = std::filesystem::canonical(PDF_DOCINFO_RUNTIME_ENVIRONMENT);
  PyConfig config;
  PyConfig_InitIsolatedConfig(&config);
  platform::locate_runtime(&config);
  EXPECT_EQ(config.home, nullptr);
  ASSERT_NE(config.executable, nullptr);
  EXPECT_EQ(text(config.executable), (environment / "bin" / kPythonName).string());
  PyConfig_Clear(&config);

  py::module_ sys = py::module_::import("sys");
  EXPECT_EQ(sys.attr("prefix").cast<std::string>(), environment.string());
  const std::string packages = (environment / "lib" / kPythonName / "site-packages").string();
  bool found = false;
  for (py::handle entry : sys.attr("path")) {
    const auto path = entry.cast<std::string>();
    found = found || path == packages;
    EXPECT_EQ(path.find("dist-packages"), std::string::npos) << path;
  }
  EXPECT_TRUE(found) << packages;
}

}  // namespace
