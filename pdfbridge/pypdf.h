// The calls into the pypdf package: the only code that touches pypdf objects. Classes are
// looked up on the loaded module at every use, methods and attributes on the object at every
// call. Every failure of pypdf or of the file system propagates as error_already_set.
#pragma once

#include <pybind11/pybind11.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Returns whether the writer's document information dictionary is also another part of the
// document: the catalog, or an object that another object refers to (the page tree, a page
// ...), so that emptying its entries would empty that part too. Walks every object once.
bool info_is_shared(py::handle writer);

// Gives the writer a document information dictionary of its own: a new object holding the
// same entries in the same order. The object it shared stays as it is.
void detach_info(py::handle writer);

// Returns whether emptying a writer's document information `info` (as document_info returns
// it, None when there is none) can leave objects that nothing refers to: an entry's value is,
// or holds, a reference to another object. Ask before changing it. (A clone holds only objects
// reachable from the catalog and the document information, so otherwise there is nothing to
// drop.)
bool may_leave_unreferenced(py::handle info);

// Takes the encoded bytes of a JPEG image and returns its replacement, or nullopt to keep it.
using JpegRewrite = std::function<std::optional<std::string>(std::string_view jpeg)>;

// In one pass over the writer's objects: removes the entries named in `names` from every
// dictionary (stream dictionaries, and dictionaries held directly inside other objects,
// included) but the document information dictionary, and hands the bytes of every stream
// whose only filter is /DCTDecode to `rewrite_jpeg`, storing what it returns as the stream's
// data (the /Length follows). Returns whether an entry was removed: what it referred to may now
// be unreferenced.
bool strip(py::handle writer, const std::vector<std::string>& names, const JpegRewrite& rewrite_jpeg);

// Gives the writer's document a new, random file identifier (both halves), so that nothing in
// it ties the written file to the one it was cloned from.
void renew_file_identifier(py::handle writer);

// Drops every object no longer reachable from the trailer, so that nothing the document
// information or the removed entries held before remains in the output.
void drop_unreferenced(py::handle writer);

// Serializes the writer's document into `file`, a binary file object, and flushes it.
void write(py::handle writer, py::handle file);

// Releases the writer; the result is ignored.
void close(py::handle writer);

}  // namespace pdfbridge
