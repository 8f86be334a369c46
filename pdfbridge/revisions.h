// The revisions of a reader's file before its newest, and the document information each held.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdfbridge/document.h"
#include "plain/revisions.h"

namespace pdfbridge {

namespace py = pybind11;

// The most revisions earlier_revisions() follows.
inline constexpr size_t kMostRevisions = 1024;

// Returns where the cross-reference section of each revision of the reader's file before the
// newest starts, newest first: the chain of /Prev from the section pypdf read first (its
// startxref), each section read in growing windows of the file (plain::read_section). A /Prev
// that leads forward in the file (a linearized file's first-page section names its main one)
// stays within one revision; the chain ends at a section that names none, one that cannot be
// read, one already met, and after kMostRevisions. The file's position is kept.
std::vector<uint64_t> earlier_revisions(const Reader& reader);

// Returns where the revision whose cross-reference section starts at `section` ends (past the
// "%%EOF" whose startxref names that section, plain::RevisionEnds fed from there on), or
// nullopt when no such end follows it. The file's position is kept.
std::optional<plain::RevisionEnd> revision_end(const Reader& reader, uint64_t section);

// Returns the document information entries (key, text) of the revision of the reader's file
// that ends at `revision`: the file's bytes up to its end, read by pypdf as a file of their own
// (opened with the empty password where they are encrypted), its warnings silenced: they are of
// a revision the copy does not keep. Returns none, and is not an error, when those bytes cannot
// be read as a document (anything pypdf raises that is an Exception).
std::vector<std::pair<std::string, std::string>> revision_information(const Reader& reader,
                                                                       const plain::RevisionEnd& revision);

}  // namespace pdfbridge
