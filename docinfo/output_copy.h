// The output copy: its name beside the input, and how it replaces whatever stood there.
#pragma once

#include <pybind11/pybind11.h>

#include <functional>

namespace docinfo {

namespace py = pybind11;

// Returns the output copy's path for the input `full_path`: the path less its extension,
// followed by "_output.pdf" (report.pdf gives report_output.pdf in the same directory).
py::str output_copy_path(py::handle full_path);

// Creates the file `path` with the bytes that `fill` writes to the binary file object it is
// given, or fails leaving things as they were. The bytes go to a new, exclusively created
// temporary file in the same directory, which is flushed, synced and then renamed over `path`:
// a file, or a symlink or hard link, standing at `path` is replaced as a whole, never written
// through; a failure anywhere (in `fill` too) removes the temporary file and leaves an earlier
// file at `path` intact. The new file gets the mode any new file gets under the umask.
// Failures raise error_already_set (OSError with `path` as its file name for system calls).
void replace_file(py::handle path, const std::function<void(py::handle file)>& fill);

}  // namespace docinfo
