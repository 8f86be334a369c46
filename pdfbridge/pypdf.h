// The calls into the pypdf package: the only code that touches pypdf objects. Classes are
// looked up on the loaded module at every use, methods and attributes on the object at every
// call. Every failure of pypdf or of the file system propagates as error_already_set.
#pragma once

#include <pybind11/pybind11.h>

namespace pdfbridge {

namespace py = pybind11;

// Imports pypdf (a no-op once it is loaded). Raises when the package is missing.
void load();

// Returns a reader of the PDF file at `path` (a path text).
py::object open_reader(py::handle path);

// Returns a writer holding a copy of the whole document at `path`, keeping its PDF header
// version.
py::object clone_writer(py::handle path);

// Returns the document information dictionary of a reader or writer, read once: a mapping
// whose keys are name texts beginning with "/", or None when the document has none.
py::object document_info(py::handle document);

// Returns the entry names of `info` in the order pypdf yields them; empty for None.
py::list info_keys(py::handle info);

// Returns the value of the entry `key` of `info`, with indirect references resolved.
py::object info_value(py::handle info, py::handle key);

// Sets the entry `key` of the writer's document information to the text string `text`,
// adding the name, or the dictionary, when missing.
void set_info_entry(py::handle writer, py::handle key, py::handle text);

// Returns whether emptying the writer's document information and dropping its XMP metadata can
// leave objects that nothing refers to: the catalog has an XMP stream, or an entry's value is,
// or holds, a reference to another object. `info` is the writer's document information as
// document_info returns it (None when there is none). Ask before changing either. (A clone
// holds only objects reachable from the catalog and the document information, so otherwise
// there is nothing to drop.)
bool may_leave_unreferenced(py::handle writer, py::handle info);

// Drops the writer's XMP metadata stream.
void drop_xmp(py::handle writer);

// Drops every object no longer reachable from the trailer, so that nothing the document
// information or XMP held before remains in the output.
void drop_unreferenced(py::handle writer);

// Serializes the writer's document into `file`, a binary file object, and flushes it.
void write(py::handle writer, py::handle file);

// Releases the writer; the result is ignored.
void close(py::handle writer);

}  // namespace pdfbridge
