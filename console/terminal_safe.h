// Text made safe to show on a terminal: what a file name or a document's entry holds is shown,
// never obeyed.
#pragma once

#include <pybind11/pybind11.h>

namespace console {

namespace py = pybind11;

// Returns `text` made safe to show on a terminal: LF as \n, CR as \r, every other C0 control
// (TAB excepted), DEL and every C1 control as \x and two lower-case hex digits, and so is an
// undecodable byte from 0x80 to 0x9F of a file name (surrogate-escaped). Everything else,
// backslashes and other surrogate-escaped bytes included, is kept. Returns `text` itself when
// nothing needs escaping.
py::str terminal_safe(py::handle text);

}  // namespace console
