// The clearing's passes over a writer's objects, in the one walk they share: the misread scan,
// the removal of signatures and the stripping of what only describes the document.
#pragma once

#include <cstddef>

#include "pdfbridge/document.h"
#include "pdfbridge/stripping.h"
#include "plain/findings.h"

namespace pdfbridge {

// What clear_objects() did to the writer's objects.
struct Cleared {
  // Whether an entry, packet, signature or validation data was removed: what it referred to may
  // now be unreferenced.
  bool removed = false;
  // The signatures the document had (SignatureRemoval).
  size_t signatures = 0;
};

// The clearing's passes in one walk, each object visited once: the misread scan (MisreadScan,
// with `attachments_undecrypted`), the signatures' removal (SignatureRemoval) and the stripping
// of what `stripping` names (Stripper), each removal found in `findings`. Raises as
// MisreadScan::visit does, with the writer then partly changed (nothing of it is written) and
// `findings` holding what was found before.
Cleared clear_objects(Writer& writer, const Stripping& stripping, bool attachments_undecrypted,
                      plain::Findings& findings);

}  // namespace pdfbridge
