// What shows that pypdf misread a document: the copy of such a document is refused.
#pragma once

#include <pybind11/pybind11.h>

#include "pdfbridge/document.h"
#include "pdfbridge/view.h"

namespace pdfbridge {

namespace py = pybind11;

// The scan for what shows that pypdf misread the writer's cloned document, as a pass of a
// shared walk (walk_objects): an object that is a cross-reference stream (pypdf took one in
// place of the object the document refers to), an image or form resource that is not a stream
// (its data lost), a name holding a NUL byte (the delimiter swallowed into the name), or, with
// `attachments_undecrypted`, an embedded file. The writer outlives the scan.
class MisreadScan {
 public:
  MisreadScan(const Writer& writer, bool attachments_undecrypted);

  // Raises error_already_set (pypdf's PdfReadError, whose message says what a copy would lose)
  // when `container`, a dictionary or array of the writer's objects, shows the misreading;
  // returns normally otherwise.
  void visit(Value container, long number);

 private:
  // Raises when `name` (a key or value) is a name that holds a NUL byte.
  void refuse_nul(Value name) const;

  Objects objects_;
  bool attachments_undecrypted_;
};

}  // namespace pdfbridge
