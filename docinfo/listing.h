// Listing of a PDF file's document information on the console, one line per entry.
#pragma once

#include <pybind11/pybind11.h>

namespace docinfo {

namespace py = pybind11;

// Writes the heading line, then one line per document information entry of the PDF file at
// `path`: the key, " : ", the value's text form, in the order pypdf yields the entries. Key and
// value are shown terminal-safe. A document without document information lists no entries;
// that is not an error. An unreadable file raises error_already_set after the heading.
void display(py::handle path);

// Lists the output copy that belongs to the input `full_path`, as display() does.
void read_back(py::handle full_path);

}  // namespace docinfo
