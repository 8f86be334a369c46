#include "pdfbridge/info.h"

#include <vector>

#include "pdfbridge/pypdf_private.h"
#include "pdfbridge/walk.h"

namespace pdfbridge {

Info document_info(const Reader& document) {
  return Info(document.object().attr("metadata"));
}

Info document_info(const Writer& document) {
  return Info(document.object().attr("metadata"));
}

py::list info_keys(const Info& info) {
  if (info.absent()) return py::list();
  return py::list(info.object().attr("keys")());
}

py::object info_value(const Info& info, py::handle key) {
  return info.object()[key];
}

void set_info_entry(Writer& writer, py::handle key, py::handle text) {
  py::dict entry;
  entry[key] = text;
  writer.object().attr("add_metadata")(entry);
}

void remove_info_entry(Writer& writer, py::handle key) {
  py::object info = pypdf_private::writer_info(writer.object());
  if (!info.is_none()) info.attr("pop")(key, py::none());
}

bool may_leave_unreferenced(const Info& info) {
  if (info.absent()) return false;
  py::module_ generic = py::module_::import("pypdf.generic");
  py::tuple holders = py::make_tuple(generic.attr("IndirectObject"), generic.attr("ArrayObject"),
                                     generic.attr("DictionaryObject"));
  for (py::handle k : info_keys(info)) {
    if (py::isinstance(info.object().attr("raw_get")(k), holders)) return true;
  }
  return false;
}

bool info_has_role(const Writer& copy) {
  const py::handle writer = copy.object();
  const long info = object_number(pypdf_private::writer_info_object(writer));
  if (info == 0) return false;
  if (object_number(writer.attr("root_object").attr("indirect_reference")) == info) return true;
  const Objects objects(copy);
  return info <= objects.count() && objects.has_role(objects.at(info));
}

void detach_info(Writer& copy) {
  const py::handle writer = copy.object();
  py::object shared = pypdf_private::writer_info(writer);
  py::object own = py::module_::import("pypdf.generic").attr("DictionaryObject")(shared);
  pypdf_private::give_info_object(writer, own);
  const Objects objects(copy);
  const Dictionary part = Value(shared).dictionary();
  std::vector<py::str> strings;
  part.for_each([&](Value key, Value value) {
    const Value resolved = objects.resolve(value);
    if (resolved.is_text() && !objects.types().is_name(resolved)) strings.emplace_back(py::reinterpret_borrow<py::str>(key.handle()));
    if (resolved.is_bytes()) strings.emplace_back(py::reinterpret_borrow<py::str>(key.handle()));
  });
  part.remove(strings);
}

}  // namespace pdfbridge
