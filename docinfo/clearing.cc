#include "docinfo/clearing.h"

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "docinfo/jpeg.h"
#include "docinfo/listing.h"
#include "docinfo/output_copy.h"
#include "pdfbridge/pypdf.h"

namespace docinfo {

namespace {

// Entries that only describe the document or its parts, wherever they stand: XMP metadata
// streams, applications' private data (Illustrator's among them, with the author's user name and
// file names) with its date, pdfTeX's records of each included figure's file name and document
// information, and pages' thumbnails (snapshots that may predate an edit, a crop or a redaction;
// readers draw their own).
const std::vector<std::string> kDescribingEntries = {
    "/Metadata", "/PieceInfo", "/LastModified", "/PTEX.FileName", "/PTEX.InfoDict", "/Thumb"};

// Everything of the clearing between its first message and the read-back, with a sign of work
// on the terminal while it runs.
void write_cleared_copy(py::handle full_path) {
  console::Working working("reading the document");
  py::object pdf = pdfbridge::read_document(full_path);
  const std::optional<pdfbridge::Protection> protection = pdfbridge::protection_of(pdf);
  working.now("copying the document", [&pdf] {
    const auto [read, listed] = pdfbridge::objects_read(pdf);
    return console::grouped(read) + " of " + console::grouped(listed) + " objects";
  });
  py::object pdf_output = pdfbridge::clone_writer(pdf);
  working.now("clearing the copy");
  // The input's bytes and objects are not needed beside the copy: their memory goes now.
  pdfbridge::close(pdf);
  // A copy of what pypdf misread would lose what a reader sees: refused before anything changes.
  pdfbridge::require_read_whole(pdf_output, protection && protection->attachments_undecrypted);
  // When the document information is also the page tree, a page or the catalog, emptying it
  // would empty that part of the document; the copy gets a dictionary of its own instead.
  if (pdfbridge::info_is_shared(pdf_output)) pdfbridge::detach_info(pdf_output);
  // Read once: pypdf copies the whole dictionary on every read.
  py::object info = pdfbridge::document_info(pdf_output);
  // Dropping unreferenced objects walks and hashes every object: done only when needed.
  const bool info_held_objects = pdfbridge::may_leave_unreferenced(info);

  py::str empty("");
  for (py::handle k : pdfbridge::info_keys(info)) {
    pdfbridge::set_info_entry(pdf_output, k, empty);
  }
  console::print("metadata deleted.");

  pdfbridge::set_info_entry(pdf_output, py::str("/Author"), py::str("e"));
  const bool removed = pdfbridge::strip(pdf_output, kDescribingEntries, strip_jpeg_metadata);
  pdfbridge::renew_file_identifier(pdf_output);
  if (info_held_objects || removed) pdfbridge::drop_unreferenced(pdf_output);
  // The copy keeps the input's protection: it opens wherever the input opens, with the same
  // restrictions, and nobody can lift them.
  if (protection) pdfbridge::protect(pdf_output, *protection);

  write_output_copy(full_path, [&](py::handle file) {
    working.now("writing the copy", [file] {
      return console::grouped(file.attr("tell")().cast<size_t>() >> 10) + " KiB";
    });
    pdfbridge::write(pdf_output, file);
    // The file is closed and freed once the copy is in place: nothing may ask it any more.
    working.now("writing the copy");
  });
  pdfbridge::close(pdf_output);
}

}  // namespace

void clear(py::handle full_path) {
  console::print("メタデータを削除します↓");
  require_regular_file(full_path);
  write_cleared_copy(full_path);
  read_back(full_path);
}

}  // namespace docinfo
