// Failures as the runtime reports them: the runtime's start-up as the code that starts it reports
// it, and a C++ exception as the runtime's error where it must become one (an OS error is raised
// by raise_os_error, platform/runtime_files.h).
#pragma once

#include <pybind11/pybind11.h>

namespace platform {

// Throws std::runtime_error with the runtime's message when `status`, the result of a step of
// configuring or starting the runtime, is a failure; returns otherwise.
void check(PyStatus status);

// Sets the runtime's error from the C++ exception being handled, as the tool's entry reports a
// failure and as a C slot of the runtime (a type's method, a buffer) must return one, no C++
// exception passing into the runtime's C code. Called only in a catch block, with the runtime
// held. An error the runtime raised (error_already_set) is restored as it was raised; one of
// pybind11's (value_error, cast_error ...) gets its own type; std::bad_alloc is MemoryError; any
// other std::exception, RuntimeError with its what(); anything else, RuntimeError "unknown".
// Never throws.
void set_error_from_current_exception() noexcept;

}  // namespace platform
