#include "console/console.h"

namespace console {

py::object print_function() {
  return py::module_::import("builtins").attr("print");
}

void note(const std::string& line) {
  using namespace pybind11::literals;
  clear_status();
  py::object stderr_ = py::module_::import("sys").attr("stderr");
  if (stderr_.is_none()) return;
  print_function()(line, "file"_a = stderr_, "flush"_a = true);
}

py::str read_line(const char* prompt) {
  clear_status();
  py::object input = py::module_::import("builtins").attr("input");
  return prompt == nullptr ? input() : input(prompt);
}

}  // namespace console
