// The lines that tell the user what describes a document besides its document information, and
// what a clearing removed: written from what the clearing's passes found (plain::Findings).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plain/findings.h"

namespace app {

// The lines of a display's summary of `findings` (a survey's, with values): a heading, then one
// line per kind of describing data found, in the order the inventory of describing data lists
// them, each saying where it stands and how much, and the values it told, made terminal-safe;
// then a line for what the copy keeps that names a person or a file. When nothing was found
// besides what the copy keeps, one line says so instead of the heading and kinds. `unread`, when
// given, is what could not be read, said on a last line.
std::vector<std::string> display_summary(const plain::Findings& findings, const std::optional<std::string>& unread);

// The line that names each kind a clearing removed, with counts (no values); empty when it
// removed nothing besides the document information's values.
std::string removal_summary(const plain::Findings& findings);

// How many signatures `findings` holds.
size_t signatures_found(const plain::Findings& findings);

}  // namespace app
