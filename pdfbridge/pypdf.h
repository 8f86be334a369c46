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
// needs another fails when its objects are read. A stream whose declared length is at most the
// file's size is read, however long (pypdf's own limit, 75 MB, is raised to that size for the
// rest of the run).
py::object open_reader(py::handle path);

// Returns a reader of the PDF file at `path` that holds the whole file in memory, for reading
// every object (cloning); otherwise as open_reader().
py::object read_document(py::handle path);

// Returns how many of the reader's objects it has read so far, and how many its file lists.
std::pair<size_t, size_t> objects_read(py::handle reader);

// Returns a writer holding a copy of the whole document of `source` (a reader, or a path
// text). The copy does not need the reader afterwards. Its header is the input's "%PDF-x.y"
// whatever precedes it in the file (readers look for it in the first 1,024 bytes), or
// "%PDF-1.7" when none stands there (a damaged header such as "zPDF-1.7"), so that the copy
// always starts with a header.
py::object clone_writer(py::handle source);

// Returns the data of the XMP metadata stream of the writer's catalog, decoded (bytes), or
// None when it has none or its data cannot be decoded.
py::object catalog_xmp(py::handle writer);

// Gives the writer's catalog a new XMP metadata stream (/Type /Metadata /Subtype /XML, not
// compressed) holding `packet`, in place of any it had.
void set_catalog_xmp(py::handle writer, const std::string& packet);

// Raises error_already_set (pypdf's PdfReadError, whose message says what a copy would lose)
// when the writer's cloned document shows that pypdf misread its file: an object that is a
// cross-reference stream (pypdf took one in place of the object the document refers to), an
// image or form resource that is not a stream (its data lost), a name holding a NUL byte (the
// delimiter swallowed into the name), or, with `attachments_undecrypted`, an embedded file.
// Returns normally for a document read whole. Walks every object once.
void require_read_whole(py::handle writer, bool attachments_undecrypted);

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

// Removes the entry `key` from the writer's document information; a missing entry or
// dictionary is not an error.
void remove_info_entry(py::handle writer, py::handle key);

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

// Takes the XML of an XFA form held as one stream and returns its replacement, or nullopt to
// keep it.
using XfaRewrite = std::function<std::optional<std::string>(std::string_view xml)>;

// What strip() removes from the copy's objects besides the document information itself.
struct Stripping {
  // Entries removed from every dictionary (stream dictionaries, and dictionaries held directly
  // inside other objects, included) but the document information dictionary.
  std::vector<std::string> entries;
  // Entries removed from the usage dictionary (/Usage) of every optional content group.
  std::vector<std::string> usage_entries;
  // The packet removed, name and stream, from an XFA form held as an /XFA array of packet names
  // and streams; the other packets keep their order and their bytes.
  std::string xfa_packet;
  // Given the decoded XML of an XFA form held as one stream (/XFA a stream); what it returns is
  // stored as the stream's data, compressed again when it was.
  XfaRewrite rewrite_xfa;
  // Given the bytes of every stream whose only filter is /DCTDecode; what it returns is stored
  // as the stream's data (the /Length follows).
  JpegRewrite rewrite_jpeg;
};

// In one pass over the writer's objects, removes what `stripping` names. Returns whether an
// entry or packet was removed: what it referred to may now be unreferenced. An XFA stream whose
// data cannot be decoded is left as it is.
bool strip(py::handle writer, const Stripping& stripping);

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
