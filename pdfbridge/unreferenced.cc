#include "pdfbridge/unreferenced.h"

#include <vector>

#include "pdfbridge/pypdf_private.h"
#include "pdfbridge/view.h"
#include "pdfbridge/walk.h"

namespace pdfbridge {

void drop_unreferenced(Writer& copy) {
  const py::handle writer = copy.object();
  // What pypdf's compress_identical_objects(remove_duplicates=False) keeps, without hashing
  // every object first: the objects that the catalog, the document information, the file
  // identifier and the encryption dictionary lead to.
  const Objects objects(copy);
  const long count = objects.count();
  std::vector<bool> reachable(static_cast<size_t>(count) + 1, false);
  std::vector<Value> to_walk;
  Walk walk;
  const auto reach = [&](Value reference) {
    if (reference.handle().attr("pdf").ptr() != writer.ptr()) return;
    const long number = Types::number(reference);
    if (number < 1 || number > count || reachable[static_cast<size_t>(number)]) return;
    reachable[static_cast<size_t>(number)] = true;
    to_walk.push_back(objects.at(number));
  };
  for (const py::object& object : {py::object(writer.attr("root_object")), pypdf_private::writer_info(writer),
                                   pypdf_private::file_identifiers(writer), pypdf_private::encrypt_entry(writer)}) {
    if (object.is_none()) continue;
    py::object reference = py::getattr(object, "indirect_reference", py::none());
    if (!reference.is_none()) {
      reach(Value(reference));
    } else {
      walk.run(Value(object), [](Value) {}, reach);
    }
  }
  while (!to_walk.empty()) {
    const Value object = to_walk.back();
    to_walk.pop_back();
    if (objects.types().is_reference(object)) {
      reach(object);
    } else {
      walk.run(object, [](Value) {}, reach);
    }
  }
  for (long number = 1; number <= count; ++number) {
    if (!reachable[static_cast<size_t>(number)] && !objects.at(number).is_none()) objects.drop(number);
  }
}

}  // namespace pdfbridge
