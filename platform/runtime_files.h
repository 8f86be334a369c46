// The system's files as the runtime sees them: a path text as the system names it, an open file
// as a file object of the runtime, a system error as the runtime's OSError. One file per system.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <filesystem>

#include "plain/file_system.h"

namespace platform {

namespace py = pybind11;

// `path`, a path text of the runtime, as the system names it (POSIX: its bytes as os.fsencode
// gives them; Windows: its UTF-16 text).
std::filesystem::path system_path(py::handle path);

// A buffered binary file object of the runtime (`buffer` bytes) that owns the open file `handle`
// (what FileSystem::create_new gave) and closes it when closed. When none can be made, closes the
// handle and raises error_already_set.
py::object runtime_file(intptr_t handle, int buffer);

// Raises, as error_already_set, the OSError of the system error `error` for the file `filename`,
// as the runtime itself raises it (its subclass for the error: PermissionError ...).
[[noreturn]] void raise_system_error(plain::SystemError error, py::handle filename);

}  // namespace platform
