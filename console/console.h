// Console text of the tool. Everything goes through the embedded runtime's print and input,
// so output order, buffering and encoding (UTF-8, surrogate-escaped bytes) are the runtime's.
#pragma once

#include <pybind11/pybind11.h>

#include <utility>

namespace console {

namespace py = pybind11;

// Returns the runtime's builtin print function.
py::object print_function();

// Writes one message line: the arguments' text forms separated by one space, then a line feed,
// as the runtime's print writes them. A failing standard output raises error_already_set.
template <typename... Args>
void print(Args&&... args) {
  print_function()(std::forward<Args>(args)...);
}

// Writes `prompt` (when given) without a line end, then reads one line from standard input and
// returns it without its terminator. End of input raises EOFError, Ctrl+C KeyboardInterrupt,
// both as error_already_set.
py::str read_line(const char* prompt = nullptr);

// Returns `text` made safe to show on a terminal: LF as \n, CR as \r, every other C0 control
// (TAB excepted), DEL and every C1 control as \x and two lower-case hex digits, and so is an
// undecodable byte from 0x80 to 0x9F of a file name (surrogate-escaped). Everything else,
// backslashes and other surrogate-escaped bytes included, is kept. Returns `text` itself when
// nothing needs escaping.
py::str terminal_safe(py::handle text);

}  // namespace console
