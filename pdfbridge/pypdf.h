// The calls into the pypdf package: the only code that touches pypdf objects. Classes are
// looked up on the loaded module at every use, methods and attributes on the object at every
// call. Every failure of pypdf or of the file system propagates as error_already_set.
#pragma once

#include <pybind11/pybind11.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pdfbridge {

namespace py = pybind11;

// Imports pypdf (a no-op once it is loaded). Raises when the package is missing.
void load();

// Returns a reader of the PDF file at `path` (a path text) that reads from the open file only
// what it is asked for, so listing a large document costs little. The file stays open as long
// as the reader lives. An encrypted document is opened with the empty user password; one that
// needs another fails when its objects are read.
py::object open_reader(py::handle path);

// Returns a reader of the PDF file at `path` that holds the whole file in memory, for reading
// every object (cloning); otherwise as open_reader().
py::object read_document(py::handle path);

// Returns how many of the reader's objects it has read so far, and how many its file lists.
std::pair<size_t, size_t> objects_read(py::handle reader);

// Returns a writer holding a copy of the whole document of `source` (a reader, or a path
// text), keeping its PDF header version. The copy does not need the reader afterwards.
py::object clone_writer(py::handle source);

// How an encrypted document that opens with the empty user password is protected.
struct Protection {
  // pypdf's name of the algorithm: "RC4-40", "RC4-128", "AES-128", "AES-256-R5", "AES-256".
  std::string algorithm;
  // What a user may do with it (print, copy, change ...), as pypdf reads the flags.
  py::object permissions;
  // Its embedded files are encrypted under a crypt filter of their own (/EFF other than
  // /StmF), which pypdf does not decrypt.
  bool attachments_undecrypted = false;
};

// Returns the protection of the reader's document; nullopt when it is not encrypted.
std::optional<Protection> protection_of(py::handle reader);

// Raises error_already_set (pypdf's PdfReadError, whose message says what a copy would lose)
// when the writer's cloned document shows that pypdf misread its file: an object that is a
// cross-reference stream (pypdf took one in place of the object the document refers to), an
// image or form resource that is not a stream (its data lost), a name holding a NUL byte (the
// delimiter swallowed into the name), or, with `attachments_undecrypted`, an embedded file.
// Returns normally for a document read whole. Walks every object once.
void require_read_whole(py::handle writer, bool attachments_undecrypted);

// Encrypts the writer's document as `protection` says: opened with the empty user password,
// with the same permissions and algorithm, and a new random owner password that nobody is
// told, so that the restrictions cannot be lifted. Call after the file identifier is final:
// the keys of RC4 and AES-128 derive from it.
void protect(py::handle writer, const Protection& protection);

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

// Releases a reader's or writer's memory and file; the result is ignored. A reader cannot be
// read from afterwards.
void close(py::handle document);

}  // namespace pdfbridge
