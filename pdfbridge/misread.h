// What shows that pypdf misread a document: the copy of such a document is refused.
#pragma once

#include <pybind11/pybind11.h>

namespace pdfbridge {

namespace py = pybind11;

// Raises error_already_set (pypdf's PdfReadError, whose message says what a copy would lose)
// when the writer's cloned document shows that pypdf misread its file: an object that is a
// cross-reference stream (pypdf took one in place of the object the document refers to), an
// image or form resource that is not a stream (its data lost), a name holding a NUL byte (the
// delimiter swallowed into the name), or, with `attachments_undecrypted`, an embedded file.
// Returns normally for a document read whole. Walks every object once.
void require_read_whole(py::handle writer, bool attachments_undecrypted);

}  // namespace pdfbridge
