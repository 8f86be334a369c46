// The input's check: a document is read only from a regular file.
#pragma once

#include <pybind11/pybind11.h>

namespace docinfo {

namespace py = pybind11;

// Raises error_already_set (OSError naming `path`) when `path`, links followed, is not a
// regular file: a directory, a fifo or a device fails here, before anything is read from it.
// A path that cannot be examined at all (missing, no permission) is not an error here: opening
// it fails and says why.
void require_regular_file(py::handle path);

}  // namespace docinfo
