#include "pdfbridge/info.h"

#include "pdfbridge/pypdf_private.h"
#include "pdfbridge/walk.h"

namespace pdfbridge {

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

void remove_info_entry(py::handle writer, py::handle key) {
  py::object info = pypdf_private::writer_info(writer);
  if (!info.is_none()) info.attr("pop")(key, py::none());
}

bool may_leave_unreferenced(py::handle info) {
  if (info.is_none()) return false;
  py::module_ generic = py::module_::import("pypdf.generic");
  py::tuple holders = py::make_tuple(generic.attr("IndirectObject"), generic.attr("ArrayObject"),
                                     generic.attr("DictionaryObject"));
  for (py::handle k : info_keys(info)) {
    if (py::isinstance(info.attr("raw_get")(k), holders)) return true;
  }
  return false;
}

bool info_is_shared(py::handle writer) {
  const long info = object_number(pypdf_private::writer_info_object(writer));
  if (info == 0) return false;
  if (object_number(writer.attr("root_object").attr("indirect_reference")) == info) return true;

  py::list objects = pypdf_private::writer_objects(writer);
  Walk walk;
  bool shared = false;
  const auto refers_to_info = [&](PyObject* reference) {
    shared = shared || object_number(reference) == info;
  };
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(objects.ptr()) && !shared; ++i) {
    if (i + 1 == info) continue;
    walk.run(PyList_GET_ITEM(objects.ptr(), i), [](PyObject*) {}, refers_to_info);
  }
  return shared;
}

void detach_info(py::handle writer) {
  py::object own = py::module_::import("pypdf.generic").attr("DictionaryObject")(pypdf_private::writer_info(writer));
  pypdf_private::give_info_object(writer, own);
}

}  // namespace pdfbridge
