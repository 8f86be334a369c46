#include "platform/arguments.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>

#include <string>

namespace {

namespace py = pybind11;

// The runtime's text of a configured argument, encoded back as the file system takes it.
std::string as_bytes(const wchar_t* argument) {
  auto text = py::reinterpret_steal<py::str>(PyUnicode_FromWideChar(argument, -1));
  return py::bytes(py::module_::import("os").attr("fsencode")(text));
}

// A name in any encoding, even one that is not UTF-8, comes back as the same bytes: the file
// the user gave is the file the tool opens.
TEST(SetArguments, GivesTheRuntimeEveryArgumentAsItsBytes) {
  char program[] = "pdf-docinfo";
  char utf8[] = "r\xc3\xa9sum\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.pdf";
  char latin1[] = "r\xe9sum\xe9.pdf";
  char* argv[] = {program, utf8, latin1, nullptr};
  PyConfig config;
  PyConfig_InitIsolatedConfig(&config);
  platform::set_arguments(&config, 3, argv);
  ASSERT_EQ(config.argv.length, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(as_bytes(config.argv.items[i]), argv[i]) << i;
  PyConfig_Clear(&config);
}

}  // namespace
