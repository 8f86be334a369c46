// Digital signatures, which hold only for the exact bytes they signed: a rewritten copy cannot
// keep one valid, so it keeps none.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <unordered_map>

#include "pdfbridge/document.h"
#include "pdfbridge/telling.h"
#include "pdfbridge/view.h"
#include "plain/findings.h"

namespace pdfbridge {

namespace py = pybind11;

// What a SignatureRemoval took out of a copy.
struct Unsigned {
  // The signatures: distinct signature dictionaries among the values of signature fields and
  // of the catalog's /Perms (a certification is both, and counts once).
  size_t signatures = 0;
  // Whether anything was removed, signatures or only validation data: what it referred to may
  // now be unreferenced.
  bool removed = false;
};

// The removal of every signature from the writer's document, as a pass of a shared walk
// (walk_objects): the /V of each signature field, with its certificates, goes as the walk
// visits the field, and so does every other entry that holds or refers to a signature
// dictionary (a field's default value /DV, a requirement's, any other) as the walk visits its
// dictionary; finish() takes the catalog's /Perms (certification and usage rights), /DSS
// (validation data: certificates, OCSP responses, revocation lists) and /Legal (the signer's
// attestation of what in the document could change its appearance), and clears the
// "signatures exist" and "append only" bits of the form's /SigFlags. The fields and their
// widgets stay, appearance and all: a reader shows unsigned signature fields where the
// signatures were. A document with only empty signature fields is left as it is. Each signature
// is found in `findings` with its signer's name, time, location, reason and contact; each of
// the catalog's entries with the entry's name. The writer and `findings` outlive the removal.
class SignatureRemoval {
 public:
  SignatureRemoval(const Writer& writer, plain::Findings& findings);

  // Removes the value of `container` when it is a signed signature field.
  void visit(Value container, long number);

  // Removes what the catalog holds of the signatures, once the walk is over; returns what was
  // taken out of the copy in all.
  Unsigned finish();

 private:
  // The field's type: its own /FT, or the one it inherits from its ancestors; empty when none.
  Value field_type(Dictionary field) const;
  // Whether `value` (resolved) is a signature dictionary: its /Type says so (/Sig,
  // /DocTimeStamp), or it has the entries that make one (/Filter, /ByteRange, /Contents).
  bool is_signature(Value value) const;
  // Counts `signature` (resolved) among the signatures removed, when it is a signature
  // dictionary.
  void count(Value signature);

  py::handle writer_;
  Objects objects_;
  Teller teller_;
  py::str value_key_{"/V"};
  py::str type_key_{"/Type"};
  // The catalog's /Perms, whose signatures finish() counts and takes (none where it is the
  // catalog itself): owned, whatever the walk changes meanwhile.
  py::object permissions_;
  // The signature dictionaries removed, by identity, each held here so that its identity is
  // not given to another object once the copy lets go of it.
  std::unordered_map<const void*, py::object> signatures_;
  bool removed_ = false;
};

}  // namespace pdfbridge
