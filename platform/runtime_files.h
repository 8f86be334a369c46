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

// A buffered binary file object of the runtime (`buffer` bytes, more than 0) that owns the open
// file `handle` (what FileSystem::create_new gave) and closes it when closed. When none can be
// made, raises error_already_set with the handle closed, once: whatever closed it meanwhile, its
// number, which may be another file's by then, is not closed again.
py::object runtime_file(intptr_t handle, int buffer);

// Raises, as error_already_set, the runtime's OSError for the file `filename`, of the subclass its
// number gives (FileNotFoundError, PermissionError ...); the one way the tool raises one.
// Without `message`, `error` is a system error as FileSystem returns it (errno on POSIX,
// GetLastError()'s value on Windows) and the text is the system's, as the runtime itself raises
// it (an interrupted call first runs the signal handlers, whose exception wins). With `message`,
// the error is a refusal of the tool's own: `error` is the C error number (EACCES ...) and the
// text `message`, the same on every system.
[[noreturn]] void raise_os_error(long error, py::handle filename, const char* message = nullptr);

}  // namespace platform
