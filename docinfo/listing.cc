/*
 * Opens a PDF and turns its document information into pairs of strings; the overload taking a path
 * chains both steps.
 */
#include "docinfo/listing.h"

#include "docinfo/input_file.h"
#include "pdfbridge/document.h"
#include "pdfbridge/info.h"

namespace docinfo {

pdfbridge::Reader open_document(py::handle path, Progress& progress) {
  // Comes first, so that a fifo or device is refused before pypdf opens it.
  require_regular_file(path);
  progress.now(Stage::kReadingInformation);
  return pdfbridge::read_document(path);
}

std::vector<Entry> read_entries(py::handle path, Progress& progress) {
  return read_entries(open_document(path, progress));
}

std::vector<Entry> read_entries(const pdfbridge::Reader& pdf) {
  // The dictionary is read once: pypdf copies all of it on every read.
  const pdfbridge::Info info = pdfbridge::document_info(pdf);
  std::vector<Entry> entries;
  for (py::handle k : pdfbridge::info_keys(info)) {
    // The key is taken as the str it must already be, unchecked; the value is converted.
    entries.push_back({py::reinterpret_borrow<py::str>(k), py::str(pdfbridge::info_value(info, k))});
  }
  return entries;
}

}  // namespace docinfo
