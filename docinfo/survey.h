// A survey of what describes a document besides its document information: the clearing's
// passes run over a copy in memory that is never written, so that what the display tells is
// what a clearing removes.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

#include "docinfo/progress.h"
#include "pdfbridge/document.h"
#include "plain/findings.h"

namespace docinfo {

namespace py = pybind11;

// What a survey found, and what it could not read.
struct Survey {
  plain::Findings findings{true};
  // The error that ended the survey early (its type and message), when one did: what was found
  // before it is in `findings`.
  std::optional<std::string> unread;
};

// Surveys the PDF file at `path`: its file identifier, what its earlier revisions' document
// information held that the newest does not (see pdfbridge::revision_information; the newest
// sixteen, within 64 MiB of their bytes read, the others only counted), and everything
// the clearing's passes find to remove (the rules of describing_data(), applied to a copy made
// in memory as clear() makes one; the file is never written), with the values they tell, and
// what the copy would keep that names a person or a file. `progress` hears of each stage. A
// failure of reading the document (anything pypdf or the passes raise that is an Exception) is
// not an error: it is said in `unread`. Ctrl+C and the like raise error_already_set.
Survey survey(py::handle path, Progress& progress);

// The same for `document`, opened for its listing (open_document): the survey reads it on, and
// leaves its freed objects read as null. Its document information, when the passes would leave
// it as it is (pdfbridge::info_left_as_it_is), is not copied again.
Survey survey(pdfbridge::Reader& document, Progress& progress);

}  // namespace docinfo
