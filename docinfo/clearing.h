// Clearing: the output copy with every document information entry emptied and /Author "e".
#pragma once

#include <pybind11/pybind11.h>

namespace docinfo {

namespace py = pybind11;

// Writes "メタデータを削除します↓", clones the document at `full_path`, empties every document
// information entry (no entry is removed), writes "metadata deleted.", stamps /Author "e", drops
// the XMP metadata and whatever is left unreferenced, and writes the output copy beside the
// input (see replace_file), then lists the copy with read_back(). The input is never written.
// Failures raise error_already_set; a failure before the copy is renamed into place leaves no
// new file behind.
void clear(py::handle full_path);

}  // namespace docinfo
