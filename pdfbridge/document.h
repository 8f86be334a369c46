// The document as pypdf holds it: readers of a PDF file, the writer that holds a copy of it,
// writing the copy and releasing either.
//
// pdfbridge/ is the only code that touches pypdf objects, one concern a file. Classes are looked
// up on the loaded module at every use, methods and attributes on the object at every call.
// Every failure of pypdf or of the file system propagates as error_already_set.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <functional>
#include <utility>

namespace pdfbridge {

namespace py = pybind11;

// A document as pypdf reads it from an open file (a PdfReader): what the bridge reads from.
// Owns the file, which close() closes, or the end of the Reader's life if nothing did; moved,
// never copied, so one Reader closes its file.
class Reader {
 public:
  Reader(py::object reader, py::object file) : object_(std::move(reader)), file_(std::move(file)) {}
  Reader(Reader&&) = default;
  Reader& operator=(Reader&&) = delete;
  ~Reader();
  // The PdfReader, for the bridge's own code and the units' checks.
  py::handle object() const { return object_; }
  // The file it reads from.
  py::handle file() const { return file_; }

 private:
  py::object object_;
  py::object file_;
};

// The copy of a document that pypdf writes (a PdfWriter): what the bridge changes and writes.
// Holds a reference to it; copies refer to the same writer.
class Writer {
 public:
  explicit Writer(py::object writer) : object_(std::move(writer)) {}
  // The PdfWriter, for the bridge's own code and the units' checks.
  py::handle object() const { return object_; }

 private:
  py::object object_;
};

// Imports pypdf (a no-op once it is loaded). Raises when the package is missing.
void load();

// Returns a reader of the PDF file at `path` (a path text) that reads from the open file only
// what it is asked for: listing a large document costs little, and reading every object
// (cloning) holds each stream's bytes at most once, never the whole file beside them (a large
// stream's not at all: clone_writer leaves them in the file). The file stays
// open until the reader is closed or ends; when opening fails it is closed before the error
// propagates. An encrypted document is opened with the empty user password; one that needs
// another fails when its objects are read. A stream whose declared length is at most the file's
// size is read, however long (pypdf's own limit, 75 MB, is raised to that size for the rest of
// the run).
Reader open_reader(py::handle path);

// Files up to this size are read whole before their objects are: pypdf parses from memory
// faster (about a twentieth of the clearing of 4,000 small pages), and the copy in memory costs
// less than the runtime itself. A larger file is read as open_reader() reads it, so a stream's
// bytes are held at most once, not once in the file's copy and again in the stream, and the
// copy leaves its large streams' bytes in the file (clone_writer).
constexpr size_t kReadWholeUpTo = size_t{16} << 20;

// Returns a reader of the PDF file at `path` for reading every object (cloning): from memory
// when the file holds at most `read_whole_up_to` bytes, as open_reader() otherwise; the file,
// or its copy in memory, stays open until the reader is closed or ends.
Reader read_document(py::handle path, size_t read_whole_up_to = kReadWholeUpTo);

// Makes each reference to an object that the newest revision of `document` frees read as null,
// as the format and other readers have it, where pypdf would read the earlier revision's object
// with what it held (a removed comment's author and text). The newest section is read where the
// file's last startxref points: a table's bytes in windows of at most the rest of the file
// (plain::read_free_entries, at most plain::kMostTableEntries entries), a cross-reference
// stream's rows as pypdf decodes them (plain::free_rows; pypdf keeps none of its free rows). What
// an earlier revision freed and a later one does not name again stays as pypdf reads it. Call
// before anything is read of the document.
void read_freed_as_null(Reader& document);

// Returns how many objects the reader's file lists.
size_t objects_listed(const Reader& reader);

// Returns how many objects the writer holds: while clone_writer() fills it, how many of the
// document's it has copied so far.
size_t objects_held(const Writer& writer);

// Called with the writer that clone_writer() is about to fill, for a report of how far it has
// come (objects_held) while it does; the writer lives on after the call.
using Copying = std::function<void(const Writer&)>;

// Returns a writer holding a copy of the whole document of `reader`, each object of the
// document once however many paths reach it, whatever cycles its references make and however
// long its chains of objects (the bridge copies them with a stack of its own, then lets pypdf's
// clone take those copies and do its own work on the page tree; see rejoin_split_streams for
// what pypdf may still copy twice), calling `copying` (when given) before it copies. Where
// pypdf fails to read the document with an error not its own (an AttributeError, a TypeError
// ...), or gives a stream without data, it raises pypdf's PdfReadError, caused by that error,
// saying what pypdf cannot read and that no copy was written. The reader's objects, but its streams, are let go of as they are
// copied (a later request reads them again). When the reader reads from its file on disk and
// decrypts nothing, each stream of 4 KiB or more keeps, in place of its bytes, where they stand
// in the file (file_span), and reads them from there when they are written or read: memory then
// does not grow with the bytes of streams, and the reader's file must stay open until the copy
// is written (release(), not close()). Otherwise the copy does not need the reader afterwards.
// Its header is the input's "%PDF-x.y" whatever precedes it in the file (readers look for it
// in the first 1,024 bytes), or "%PDF-1.7" when none stands there (a damaged header such as
// "zPDF-1.7"), so that the copy always starts with a header.
// With `information` kLeftOut, the document information is not copied (the writer has none)
// unless another object of the document refers to it, when its copy is the writer's document
// information as with kCopied.
enum class Information { kCopied, kLeftOut };
Writer clone_writer(const Reader& reader, const Copying& copying = nullptr, Information information = Information::kCopied);

// Serializes the writer's document into `file`, a binary file object, and flushes it.
void write(const Writer& writer, py::handle file);

// Releases a reader's memory and closes its file; the result is ignored. It cannot be read
// from afterwards.
void close(const Reader& reader);

// Releases a reader's memory, the file's copy in memory with it, but leaves a file on disk open
// for the streams of a copy that read their bytes from it: the Reader's end, or close(), closes
// that. The result is ignored.
void release(const Reader& reader);

// Releases a writer's memory; the result is ignored.
void close(const Writer& writer);

}  // namespace pdfbridge
