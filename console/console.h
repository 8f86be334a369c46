// Console text of the tool. Everything goes through the embedded runtime's print and input,
// so output order, buffering and encoding (UTF-8, surrogate-escaped bytes) are the runtime's.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <utility>

#include "console/status_line.h"

namespace console {

namespace py = pybind11;

// Returns the runtime's builtin print function.
py::object print_function();

// Writes one message line: the arguments' text forms separated by one space, then a line feed,
// as the runtime's print writes them. A failing standard output raises error_already_set.
template <typename... Args>
void print(Args&&... args) {
  clear_status();
  print_function()(std::forward<Args>(args)...);
}

// Writes one line to standard error as the runtime's print writes it there, flushed, for what
// the user should know beside the dialogue; nothing when the runtime has no standard error (it
// was closed at start). A failing standard error raises error_already_set.
void note(const std::string& line);

// Makes what pypdf logs (its warnings of what it mended in a document) notes of their own, as
// note() writes them, escaped as the listing escapes text: after the status line is erased and
// on lines of their own, instead of after whatever the status line shows. A second call changes
// nothing.
void route_package_warnings();

// Writes `prompt` (when given) without a line end, then reads one line from standard input and
// returns it without its terminator. End of input raises EOFError, Ctrl+C KeyboardInterrupt,
// both as error_already_set.
py::str read_line(const char* prompt = nullptr);

}  // namespace console
