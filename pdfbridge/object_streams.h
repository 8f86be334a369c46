// Object streams and the cross-reference stream (PDF 1.5): a document that packs its objects
// gets a copy packed the same way.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>

#include "pdfbridge/document.h"

namespace pdfbridge {

namespace py = pybind11;

// At most this many objects go into one object stream: a reader that needs one object
// decompresses the whole stream it stands in (qpdf packs 100, other producers up to a few
// hundred; the figures for the choice are in docs/performance.md).
inline constexpr size_t kObjectsPerStream = 200;

// The zlib level of the object streams and the cross-reference stream.
inline constexpr int kFlateLevel = 6;

// Returns whether the reader's file keeps objects in object streams or its cross-reference data
// in a stream, in any of its sections (a hybrid file's /XRefStm included). Call it before the
// reader is closed.
bool uses_object_streams(const Reader& reader);

// Returns whether the writer's document may hold object streams: its header, or its catalog's
// /Version, says PDF 1.5 or later.
bool allows_object_streams(const Writer& writer);

// Serializes the writer's document into `file`, a binary file object, and flushes it, with a
// cross-reference stream in place of pypdf's table and trailer. Every object that an object
// stream may hold goes into one, in the order of their numbers, at most kObjectsPerStream a
// stream: not a stream, not the encryption dictionary, and not the catalog of an encrypted
// document (some readers do not look for it there). Each object is pypdf's own serialization of
// it (write_to_stream), every object of generation 0 as pypdf writes them; the objects written
// on their own are written as pypdf writes them, encrypted as pypdf encrypts them. An encrypted
// document's object streams are encrypted as streams and the objects inside them not again;
// the cross-reference stream is not encrypted, as the format asks. The object streams and the
// cross-reference stream take the numbers after the writer's objects; freed numbers are free
// entries, as in pypdf's table. Links of pages taken from another document (add_page) are first
// turned to the copies of their pages, as PdfWriter.write turns them.
void write_packed(const Writer& writer, py::handle file);

}  // namespace pdfbridge
