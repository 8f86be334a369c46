// Digital signatures, which hold only for the exact bytes they signed: a rewritten copy cannot
// keep one valid, so it keeps none.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>

namespace pdfbridge {

namespace py = pybind11;

// What remove_signatures() took out of a copy.
struct Unsigned {
  // The signatures: distinct signature dictionaries among the values of signature fields and
  // of the catalog's /Perms (a certification is both, and counts once).
  size_t signatures = 0;
  // Whether anything was removed, signatures or only validation data: what it referred to may
  // now be unreferenced.
  bool removed = false;
};

// Removes from the writer's document every signature value (the /V of each signature field,
// with its certificates), the catalog's /Perms (certification and usage rights) and /DSS
// (validation data: certificates, OCSP responses, revocation lists), and clears the
// "signatures exist" and "append only" bits of the form's /SigFlags. The fields and their
// widgets stay, appearance and all: a reader shows unsigned signature fields where the
// signatures were. A document with only empty signature fields is left as it is. Walks every
// object once.
Unsigned remove_signatures(py::handle writer);

}  // namespace pdfbridge
