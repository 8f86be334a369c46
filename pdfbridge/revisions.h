// The revisions of a reader's file before its newest, and the document information each held.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <utility>
#include <vector>

#include "pdfbridge/document.h"
#include "plain/revisions.h"

namespace pdfbridge {

namespace py = pybind11;

// Returns the revisions of the reader's file (plain::RevisionEnds over its bytes, read in
// chunks), oldest first, but the newest: the one whose section pypdf read first (its
// startxref), or else the last. The file's position is kept.
std::vector<plain::RevisionEnd> earlier_revisions(const Reader& reader);

// Returns the document information entries (key, text) of the revision of the reader's file
// that ends at `revision`: the file's bytes up to its end, read by pypdf as a file of their own
// (opened with the empty password where they are encrypted), its warnings silenced: they are of
// a revision the copy does not keep. Returns none, and is not an error, when those bytes cannot
// be read as a document (anything pypdf raises that is an Exception).
std::vector<std::pair<std::string, std::string>> revision_information(const Reader& reader,
                                                                       const plain::RevisionEnd& revision);

}  // namespace pdfbridge
