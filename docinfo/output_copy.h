// The output copy: its name beside the input, and how it replaces whatever stood there.
#pragma once

#include <pybind11/pybind11.h>

#include <functional>

#include "plain/file_system.h"

namespace docinfo {

namespace py = pybind11;

// Returns the output copy's path for the input `full_path`: the path less its extension,
// followed by "_output.pdf" (report.pdf gives report_output.pdf in the same directory).
py::str output_copy_path(py::handle full_path);

// Creates the output copy of the input `full_path` with the bytes that `fill` writes to the
// binary file object it is given, or fails leaving things as they were. Refuses, before
// writing anything, an output name that is the input itself (after links: shutil.SameFileError)
// and an earlier copy the user may not write (PermissionError), as cp does. The bytes go to a
// new file beside the output name, which is moved over it in one step once complete (see
// plain::StagedFile): a file or link standing at the output name is replaced as a whole, never
// written through; a failure anywhere (in `fill` too) removes the new file and leaves an
// earlier copy intact. The copy gets the input's permission bits less the umask, as cp gives
// them. The new file is made, synced and moved through `files`. Failures raise
// error_already_set (OSError naming the output copy for the file system's).
void write_output_copy(py::handle full_path, const std::function<void(py::handle file)>& fill,
                       plain::FileSystem& files = plain::system_file_system());

}  // namespace docinfo
