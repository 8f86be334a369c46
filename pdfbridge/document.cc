#include "pdfbridge/document.h"

#include <algorithm>
#include <string>

#include "pdfbridge/file_span.h"
#include "pdfbridge/pypdf_private.h"
#include "plain/xref_table.h"
#include "pdfbridge/split_streams.h"
#include "plain/header.h"

namespace pdfbridge {

void load() {
  py::module_::import("pypdf");
}

namespace {

// Lets pypdf read streams whose declared length is at most `size` (a file's size, which such a
// stream fits in) beyond its own limit, for the rest of the run; a declared length beyond both
// stays refused, or recovered, as pypdf does. The limits on decompressed data stay as they are.
void allow_streams_within(py::handle size) {
  using namespace pybind11::literals;
  py::module_ package = py::module_::import("pypdf");
  py::object limit = package.attr("Configuration").attr("maximum_declared_stream_length");
  package.attr("overwrite_configuration")("maximum_declared_stream_length"_a =
                                              py::module_::import("builtins").attr("max")(limit, size));
}

// Closes `file`, keeping whatever error is being raised; a failure to close is ignored.
void close_quietly(py::handle file) {
  const py::error_scope pending;
  try {
    file.attr("close")();
  } catch (py::error_already_set&) {
  }
}

// Returns a reader of the PDF file at `path`: from memory when the file holds at most
// `read_whole_up_to` bytes (none when it is 0), from the open file otherwise.
Reader reader_of(py::handle path, size_t read_whole_up_to) {
  py::object file = py::module_::import("io").attr("open")(path, "rb");
  try {
    py::object size = py::module_::import("os").attr("fstat")(file.attr("fileno")()).attr("st_size");
    allow_streams_within(size);
    if (read_whole_up_to > 0 && size.cast<size_t>() <= read_whole_up_to) {
      py::object whole = py::module_::import("io").attr("BytesIO")(file.attr("read")());
      file.attr("close")();
      file = std::move(whole);
    }
    py::object reader = py::module_::import("pypdf").attr("PdfReader")(file);
    return Reader(std::move(reader), std::move(file));
  } catch (py::error_already_set&) {
    close_quietly(file);
    throw;
  }
}

}  // namespace

Reader open_reader(py::handle path) {
  return reader_of(path, 0);
}

Reader read_document(py::handle path, size_t read_whole_up_to) {
  return reader_of(path, read_whole_up_to);
}

void read_freed_as_null(Reader& document) {
  const py::handle reader = document.object();
  const long start = pypdf_private::startxref(reader);
  py::object stream = reader.attr("stream");
  const py::object position = stream.attr("tell")();
  const long end = stream.attr("seek")(0, 2).cast<long>();
  if (start < 0 || start >= end) return;
  // The newest section is read in growing windows, most often one: a table is small beside the
  // document, and the file may be too large to read whole.
  plain::FreeEntries free;
  for (long window = 64 << 10;; window *= 4) {
    stream.attr("seek")(start);
    const auto bytes = stream.attr("read")(std::min(window, end - start)).cast<std::string>();
    free = plain::read_free_entries(bytes);
    if (free.found != plain::FreeEntries::Found::kCutOff || window >= end - start) break;
  }
  stream.attr("seek")(position);
  if (free.found == plain::FreeEntries::Found::kTable) pypdf_private::null_objects(reader, free.numbers);
}

Reader::~Reader() {
  if (file_) close_quietly(file_);
}

size_t objects_listed(const Reader& document) {
  const py::handle reader = document.object();
  size_t listed = py::len(reader.attr("xref_objStm"));
  for (py::handle numbers : py::dict(reader.attr("xref")).attr("values")()) listed += py::len(numbers);
  return listed;
}

size_t objects_held(const Writer& writer) {
  return py::len(pypdf_private::writer_objects(writer.object()));
}

namespace {

// The header "%PDF-x.y" in the first bytes of the reader's file; "%PDF-1.7" when there is
// none.
std::string header_of(py::handle reader) {
  py::object stream = reader.attr("stream");
  py::object position = stream.attr("tell")();
  stream.attr("seek")(0);
  const auto start = stream.attr("read")(plain::kHeaderSearch).cast<std::string>();
  stream.attr("seek")(position);
  return plain::pdf_header(start);
}

// Whether the reader reads from its file on disk, not from a copy in memory.
bool reads_from_disk(const Reader& reader) {
  return py::isinstance(reader.file(), py::module_::import("io").attr("BufferedReader"));
}

// What the copy's streams read their bytes from (file_span::origin_of): the reader's file, when
// it reads from a file on disk as it stands; None for one read whole into memory, whose streams
// hold their bytes already, or one that decrypts them.
py::object span_origin(const Reader& reader) {
  if (!reads_from_disk(reader) || reader.object().attr("is_encrypted").cast<bool>()) return py::none();
  return file_span::origin_of(reader.file());
}

}  // namespace

Writer clone_writer(const Reader& reader, const Copying& copying) {
  Writer copy(pypdf_private::writer_letting_go(reader.object(), span_origin(reader)));
  if (copying) copying(copy);
  pypdf_private::clone_into(copy.object(), reader.object());
  copy.object().attr("pdf_header") = py::bytes(header_of(reader.object()));
  rejoin_split_streams(copy);
  return copy;
}

void write(const Writer& writer, py::handle file) {
  writer.object().attr("write")(file);
}

void close(const Reader& reader) {
  release(reader);
  reader.file().attr("close")();
}

void release(const Reader& reader) {
  reader.object().attr("close")();
  if (!reads_from_disk(reader)) reader.file().attr("close")();
}

void close(const Writer& writer) {
  writer.object().attr("close")();
}

}  // namespace pdfbridge
