#include "pdfbridge/pypdf.h"

namespace pdfbridge {

namespace {

py::module_ pypdf() {
  return py::module_::import("pypdf");
}

}  // namespace

void load() {
  pypdf();
}

py::object open_reader(py::handle path) {
  return pypdf().attr("PdfReader")(path);
}

py::object clone_writer(py::handle path) {
  using namespace pybind11::literals;
  return pypdf().attr("PdfWriter")("clone_from"_a = path, "keep_initial_header"_a = true);
}

py::object document_info(py::handle document) {
  return document.attr("metadata");
}

py::list info_keys(py::handle info) {
  if (info.is_none()) return py::list();
  return py::list(info.attr("keys")());
}

py::object info_value(py::handle info, py::handle key) {
  return info[key];
}

void set_info_entry(py::handle writer, py::handle key, py::handle text) {
  py::dict entry;
  entry[key] = text;
  writer.attr("add_metadata")(entry);
}

bool may_leave_unreferenced(py::handle writer, py::handle info) {
  if (writer.attr("root_object").contains("/Metadata")) return true;
  if (info.is_none()) return false;
  py::module_ generic = py::module_::import("pypdf.generic");
  py::tuple holders = py::make_tuple(generic.attr("IndirectObject"), generic.attr("ArrayObject"),
                                     generic.attr("DictionaryObject"));
  for (py::handle k : info_keys(info)) {
    if (py::isinstance(info.attr("raw_get")(k), holders)) return true;
  }
  return false;
}

void drop_xmp(py::handle writer) {
  writer.attr("xmp_metadata") = py::none();
}

void drop_unreferenced(py::handle writer) {
  using namespace pybind11::literals;
  writer.attr("compress_identical_objects")("remove_duplicates"_a = false,
                                            "remove_unreferenced"_a = true);
}

void write(py::handle writer, py::handle file) {
  writer.attr("write")(file);
}

void close(py::handle writer) {
  writer.attr("close")();
}

}  // namespace pdfbridge
