// A writer's new file identifier.
#pragma once

#include <string>
#include <vector>

#include "pdfbridge/document.h"

namespace pdfbridge {

// Returns the halves of the file identifier of the reader's document (the trailer's /ID) as
// hexadecimal text; none when it has no identifier or one that is not an array of strings.
std::vector<std::string> file_identifier(const Reader& reader);

// Gives the writer's document a new, random file identifier (both halves), so that nothing in
// it ties the written file to the one it was cloned from.
void renew_file_identifier(Writer& writer);

}  // namespace pdfbridge
