// Failures as the embedded runtime reports them, for the code that starts it and the code that
// works with files: one place for each, on every system.
#pragma once

#include <pybind11/pybind11.h>

namespace platform {

namespace py = pybind11;

// Throws std::runtime_error with the runtime's message when `status`, the result of a step of
// configuring or starting the runtime, is a failure; returns otherwise.
void check(PyStatus status);

// Raises, as error_already_set, the OSError of the C error number `error` for the file
// `filename` (its subclass for that number: FileNotFoundError, PermissionError ...), with
// `message`, or without one the system's text for the number, as the runtime itself raises it
// (an interrupted call first runs the signal handlers, whose exception wins).
[[noreturn]] void raise_os_error(int error, py::handle filename, const char* message = nullptr);

}  // namespace platform
