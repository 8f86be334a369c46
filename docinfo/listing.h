// Reading a PDF file's document information, entry by entry.
#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "docinfo/progress.h"
#include "pdfbridge/document.h"

namespace docinfo {

namespace py = pybind11;

// One document information entry: its key, and its value's text form as pypdf gives it (a
// name as "/True", a number as "3", a boolean as "True"), neither escaped in any way.
struct Entry {
  py::str key;
  py::str value;
};

// Opens the PDF file at `path` for its listing and its survey (see survey), telling `progress`
// it is at Stage::kReadingInformation: read whole when it is small (pdfbridge::read_document). A
// path that is not a regular file (see require_regular_file) or a file pypdf cannot open raises
// error_already_set.
pdfbridge::Reader open_document(py::handle path, Progress& progress);

// Returns the document information entries of `document`, in the order pypdf yields them. A
// document without document information has no entries; that is not an error. A document
// whose information pypdf cannot read raises error_already_set.
std::vector<Entry> read_entries(const pdfbridge::Reader& document);

// The entries of the PDF file at `path` (open_document, then read_entries).
std::vector<Entry> read_entries(py::handle path, Progress& progress);

}  // namespace docinfo
