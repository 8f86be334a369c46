#include "console/console.h"

#include "console/terminal_safe.h"

namespace console {

py::object print_function() {
  return py::module_::import("builtins").attr("print");
}

void note(const std::string& line) {
  using namespace pybind11::literals;
  clear_status();
  py::module_ sys = py::module_::import("sys");
  py::object stderr_ = sys.attr("stderr");
  if (stderr_.is_none()) return;
  // What the dialogue wrote before the note stands before it, where both go to one place.
  if (py::object stdout_ = sys.attr("stdout"); !stdout_.is_none()) {
    try {
      stdout_.attr("flush")();
    } catch (py::error_already_set& e) {
      // A failing standard output is the dialogue's to report, at its next line.
      if (!e.matches(PyExc_Exception)) throw;
    }
  }
  print_function()(line, "file"_a = stderr_, "flush"_a = true);
}

void route_package_warnings() {
  py::module_ logging = py::module_::import("logging");
  py::object logger = logging.attr("getLogger")("pypdf");
  const char* const name = "notes on standard error";
  for (py::handle present : logger.attr("handlers")) {
    if (py::str(present.attr("name")).equal(py::str(name))) return;
  }
  py::object handler = logging.attr("Handler")();
  handler.attr("name") = name;
  // A warning that cannot be written is dropped, as the runtime's own last resort drops it: the
  // work it is about goes on.
  handler.attr("emit") = py::cpp_function([](py::handle record) {
    try {
      clear_status();
      py::object stderr_ = py::module_::import("sys").attr("stderr");
      if (stderr_.is_none()) return;
      using namespace pybind11::literals;
      print_function()(terminal_safe(record.attr("getMessage")()), "file"_a = stderr_, "flush"_a = true);
    } catch (py::error_already_set&) {
    }
  });
  logger.attr("addHandler")(handler);
  logger.attr("propagate") = false;
}

py::str read_line(const char* prompt) {
  clear_status();
  py::object input = py::module_::import("builtins").attr("input");
  return prompt == nullptr ? input() : input(prompt);
}

}  // namespace console
