#include "docinfo/clearing.h"

#include "console/console.h"
#include "docinfo/listing.h"
#include "docinfo/output_copy.h"
#include "pdfbridge/pypdf.h"

namespace docinfo {

void clear(py::handle full_path) {
  console::print("メタデータを削除します↓");
  require_regular_file(full_path);
  py::object pdf_output = pdfbridge::clone_writer(full_path);
  // Read once: pypdf copies the whole dictionary on every read.
  py::object info = pdfbridge::document_info(pdf_output);
  // Dropping unreferenced objects walks and hashes every object: done only when needed.
  const bool orphans_possible = pdfbridge::may_leave_unreferenced(pdf_output, info);

  py::str empty("");
  for (py::handle k : pdfbridge::info_keys(info)) {
    pdfbridge::set_info_entry(pdf_output, k, empty);
  }
  console::print("metadata deleted.");

  pdfbridge::set_info_entry(pdf_output, py::str("/Author"), py::str("e"));
  pdfbridge::drop_xmp(pdf_output);
  if (orphans_possible) pdfbridge::drop_unreferenced(pdf_output);

  write_output_copy(full_path, [&](py::handle file) { pdfbridge::write(pdf_output, file); });
  pdfbridge::close(pdf_output);

  read_back(full_path);
}

}  // namespace docinfo
