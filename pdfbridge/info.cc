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

bool info_left_as_it_is(const Reader& reader, const std::vector<std::string>& rules) {
  py::object info = reader.object().attr("trailer").attr("get")("/Info");
  if (info.is_none()) return true;
  info = info.attr("get_object")();
  if (!py::isinstance<py::dict>(info)) return false;
  py::module_ generic = py::module_::import("pypdf.generic");
  const py::object indirect = generic.attr("IndirectObject");
  const py::object name = generic.attr("NameObject");
  const py::object null = generic.attr("NullObject");
  const py::object stream = generic.attr("StreamObject");
  if (py::isinstance(info, stream)) return false;
  bool left = true;
  Value(info).dictionary().for_each([&](Value key, Value value) {
    if (!left) return;
    auto resolved = py::reinterpret_borrow<py::object>(value.handle());
    if (py::isinstance(resolved, indirect)) resolved = resolved.attr("get_object")();
    const Value entry(resolved);
    const bool information = entry.is_bytes() || py::isinstance(resolved, null) || resolved.is_none() ||
                             (entry.is_text() && (!py::isinstance(resolved, name) || key.is_text("/Trapped")));
    bool ruled = false;
    for (const std::string& rule : rules) ruled = ruled || key.is_text(rule.c_str());
    left = information && !ruled && !key.holds_nul() && !entry.holds_nul();
  });
  return left;
}

bool info_holds_more_than_information(const Writer& copy) {
  const py::handle writer = copy.object();
  const long info = object_number(pypdf_private::writer_info_object(writer));
  if (info == 0) return false;
  if (object_number(writer.attr("root_object").attr("indirect_reference")) == info) return true;
  const Objects objects(copy);
  return info <= objects.count() && !objects.holds_only_information(objects.at(info));
}

void detach_info(Writer& copy) {
  const py::handle writer = copy.object();
  py::object shared = pypdf_private::writer_info(writer);
  py::object own = py::module_::import("pypdf.generic").attr("DictionaryObject")(shared);
  pypdf_private::give_info_object(writer, own);
  std::vector<py::str> standard;
  for (const char* key : {"/Title", "/Author", "/Subject", "/Keywords", "/Creator", "/Producer", "/CreationDate",
                          "/ModDate", "/Trapped"}) {
    standard.emplace_back(key);
  }
  Value(shared).dictionary().remove(standard);
}

}  // namespace pdfbridge
