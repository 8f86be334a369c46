#include "pdfbridge/passes.h"

#include "pdfbridge/misread.h"
#include "pdfbridge/signatures.h"

namespace pdfbridge {

Cleared clear_objects(Writer& writer, const Stripping& stripping, bool attachments_undecrypted,
                      plain::Findings& findings) {
  // The scan first, so that it sees each container as read, before another pass changes it.
  MisreadScan scan(writer, attachments_undecrypted);
  SignatureRemoval removal(writer, findings);
  Stripper stripper(writer, stripping, findings);
  walk_objects(writer, scan, removal, stripper);
  // The signatures first: what they are is read before the stripping changes other objects.
  const Unsigned unsigned_copy = removal.finish();
  stripper.finish();
  return {stripper.removed() || unsigned_copy.removed, unsigned_copy.signatures};
}

}  // namespace pdfbridge
