#include "docinfo/listing.h"

#include "console/console.h"
#include "docinfo/output_copy.h"
#include "pdfbridge/document.h"
#include "pdfbridge/info.h"

namespace docinfo {

void display(py::handle path) {
  console::print("メタデータを表示します↓");
  require_regular_file(path);
  console::Working working("reading the document information");
  const pdfbridge::Reader pdf = pdfbridge::open_reader(path);
  // The dictionary is read once: pypdf copies all of it on every read.
  const pdfbridge::Info info = pdfbridge::document_info(pdf);
  py::object print = console::print_function();
  py::str colon(":");
  const py::list keys = pdfbridge::info_keys(info);
  size_t listed = 0;
  working.now("listing", [&] {
    return console::grouped(listed) + " of " + console::grouped(keys.size()) + " entries";
  });
  for (py::handle k : keys) {
    py::str value(pdfbridge::info_value(info, k));
    console::clear_status();
    print(console::terminal_safe(k), colon, console::terminal_safe(value));
    ++listed;
  }
  // The entries and their count go before the sign does: nothing may ask them any more.
  working.now("listing");
}

void read_back(py::handle full_path) {
  display(output_copy_path(full_path));
}

}  // namespace docinfo
