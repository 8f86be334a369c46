// Stream data that stays in the document's file until it is read: the copy of a large document
// holds where each large stream's bytes stand in the file, not the bytes, and reads them as it
// writes them. The one door to the C type that does so.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>

namespace pdfbridge::file_span {

namespace py = pybind11;

// What spans read from: the open binary file `file` and what the system says of it now (its
// size, modification time and identity). Spans keep it, not the other way round; the file's
// owner closes it, after which reading a span raises.
py::object origin_of(py::handle file);

// Returns a span of `data` (bytes), the data of the stream whose object begins at
// `object_offset` in the origin's file: the bytes that begin after the keyword "stream" there
// (plain::stream_data_starts, within the first 64 KiB of the object) and equal `data` byte for
// byte. None when no such bytes stand there (a stream that was decrypted or mended as it was
// read, an offset that points elsewhere), which is not an error. Leaves the file where it was.
py::object locate(py::handle origin, long long object_offset, py::handle data);

// Whether `value` is a span.
bool is_span(py::handle value);

// A span acts as read-only bytes: its length, the buffer protocol (which reads its bytes from
// the file for as long as the buffer is held), bytes(), ==, hash(). Each read checks first that
// the file is as it was when the span was made, and raises OSError when it is not, or when the
// file ends before the span's bytes do; the file is left where it was.
py::bytes read(py::handle span);

}  // namespace pdfbridge::file_span
