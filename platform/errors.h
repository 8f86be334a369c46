// Failures of the embedded runtime's start-up as the code that starts it reports them (an OS
// error is raised by raise_os_error, platform/runtime_files.h).
#pragma once

#include <pybind11/pybind11.h>

namespace platform {

// Throws std::runtime_error with the runtime's message when `status`, the result of a step of
// configuring or starting the runtime, is a failure; returns otherwise.
void check(PyStatus status);

}  // namespace platform
