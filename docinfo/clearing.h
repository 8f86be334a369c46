// Clearing: the output copy with every document information entry emptied and /Author "e".
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>

#include "docinfo/progress.h"
#include "pdfbridge/stripping.h"
#include "plain/findings.h"

namespace docinfo {

namespace py = pybind11;

// What a clearing tells its caller besides its stages.
class ClearingProgress : public Progress {
 public:
  // Every document information entry of the copy is emptied; the copy is not written yet.
  virtual void entries_emptied() = 0;
};

// Clones the document at `full_path` and refuses it (pypdf's PdfReadError, nothing written)
// when pypdf misread the file (see pdfbridge::MisreadScan), or (FileNotDecryptedError) when the
// empty password opens it only as its owner (see pdfbridge::protection_of). Empties every
// document information entry (no entry is removed but the dates of a PDF/A-1 document, see
// removes_entry; a dictionary shared with another part of the document is replaced by one of
// the copy's own), tells `progress` entries_emptied(), stamps /Author "e", then removes what only
// describes the document, as docs/describing-data.md lists it: the rules of describing_data(),
// applied with the misread scan and the removal of signatures (with their certificates and
// validation data) in one walk (see pdfbridge::clear_objects), the old file identifier (see
// pdfbridge::renew_file_identifier), and whatever is left unreferenced. A copy of a document
// that declares PDF/A, PDF/UA or an electronic invoice gets an XMP packet that keeps that claim
// and nothing else (see conformance_packet). An encrypted input's copy is encrypted the same way
// (see pdfbridge::protect). The copy starts with a PDF header even when the input has bytes
// before its own, holds each object of the document once, and is laid out as the document was:
// its objects in object streams where the document had them and its version allows them (see
// pdfbridge::write_packed), a cross-reference table otherwise. Writes the output copy beside the
// input (see write_output_copy). Returns what the copy lost besides the document information's
// values, counted (no values): each place the passes removed, the earlier revisions, the file
// identifier, the signatures the document had. The input is never written. A path that is not a regular file (see
// require_regular_file) and every other failure raise error_already_set; a failure before the
// copy is moved into place leaves no new file behind. `progress` hears of each stage as it
// begins.
plain::Findings clear(py::handle full_path, ClearingProgress& progress);

// The rules of what only describes a document, as the clearing removes it, and as a survey
// finds it (see survey).
pdfbridge::Stripping describing_data();

}  // namespace docinfo
