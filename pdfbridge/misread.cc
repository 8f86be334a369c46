#include "pdfbridge/misread.h"

#include <string>

namespace pdfbridge {

namespace {

// Raises pypdf's PdfReadError saying what a copy of the misread document would lose.
[[noreturn]] void refuse(const std::string& loss) {
  py::object error = py::module_::import("pypdf").attr("errors").attr("PdfReadError");
  py::set_error(error, py::str("pypdf misreads this document: " + loss + "; no copy was written"));
  throw py::error_already_set();
}

// What the refusals say of a name: as pypdf shows it.
std::string name_text(Value name) { return py::repr(name.handle()).cast<std::string>(); }

}  // namespace

MisreadScan::MisreadScan(const Writer& writer, bool attachments_undecrypted)
    : objects_(writer), attachments_undecrypted_(attachments_undecrypted) {}

void MisreadScan::refuse_nul(Value name) const {
  if (objects_.types().is_name(name) && name.holds_nul()) {
    refuse("the name " + name_text(name) + " holds a NUL byte, a delimiter taken into the name, so the copy "
           "would lose the colour space, font or resource it names");
  }
}

void MisreadScan::visit(Value container, long /*number*/) {
  const Types& types = objects_.types();
  if (container.is_array()) {
    const Array items = container.array();
    for (Py_ssize_t i = 0; i < items.size(); ++i) refuse_nul(items[i]);
    return;
  }
  container.dictionary().for_each([&](Value key, Value value) {
    refuse_nul(key);
    refuse_nul(value);
    const bool type = key.is_text("/Type");
    if (type && types.is_name(value) && value.is_text("/XRef")) {
      refuse("it takes a cross-reference stream for a part of the document, so the copy "
             "would lose that part (a font, a page's comments, text)");
    }
    if (attachments_undecrypted_ &&
        (key.is_text("/EF") || (type && types.is_name(value) && value.is_text("/EmbeddedFile")))) {
      refuse("its attachments are encrypted under a crypt filter of their own, which pypdf "
             "cannot decrypt, so the copy would hold them garbled");
    }
    if (!key.is_text("/XObject")) return;
    const auto resources = objects_.dictionary(value);
    if (!resources) return;
    resources->for_each([&](Value resource_name, Value resource) {
      const Value target = objects_.resolve(resource);
      if (!target || target.is_none() || types.is_stream(target) || types.is_null(target)) return;
      refuse("the image or form " + name_text(resource_name) + " is read without its data, "
             "so the copy would lose it");
    });
  });
}

}  // namespace pdfbridge
