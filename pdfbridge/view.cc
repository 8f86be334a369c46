#include "pdfbridge/view.h"

#include "pdfbridge/pypdf_private.h"

namespace pdfbridge {

Objects::Objects(const Writer& writer) : objects_(pypdf_private::writer_objects(writer.object())) {}

}  // namespace pdfbridge
