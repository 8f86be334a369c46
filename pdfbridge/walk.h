// Walking a pypdf writer's objects from C++: the values held directly inside each object, and
// the object numbers that references name; and one walk that several passes share. Used only
// inside the bridge.
#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "pdfbridge/document.h"
#include "pdfbridge/pypdf_private.h"

namespace pdfbridge {

namespace py = pybind11;

// The number of the writer's object that `reference` (an IndirectObject, or None) names; 0 for
// None.
inline long object_number(py::handle reference) {
  return reference.is_none() ? 0 : reference.attr("idnum").cast<long>();
}

// Whether the entry `key` of the dictionary `dictionary` is the name (or text) `name`.
inline bool holds_name(PyObject* dictionary, const char* key, const char* name) {
  PyObject* value = PyDict_GetItemString(dictionary, key);
  return value != nullptr && PyUnicode_Check(value) && PyUnicode_CompareWithASCIIString(value, name) == 0;
}

// A walk over the values held directly inside the writer's objects: every dictionary and array
// that is not an object of its own, at any depth, without recursion (documents may nest
// thousands deep). The objects stay alive in the writer while the walk holds them borrowed.
class Walk {
 public:
  Walk() {
    py::module_ generic = py::module_::import("pypdf.generic");
    indirect_ = type_of(generic.attr("IndirectObject"));
    stream_ = type_of(generic.attr("StreamObject"));
  }

  bool is_reference(PyObject* value) const { return PyObject_TypeCheck(value, indirect_) != 0; }
  bool is_stream(PyObject* value) const { return PyObject_TypeCheck(value, stream_) != 0; }

  // The writer's object that `value` stands for: itself, or the object among `objects` (the
  // writer's list of objects) that a reference names; nullptr for nullptr and for a reference
  // to nothing.
  PyObject* resolve(PyObject* objects, PyObject* value) const {
    if (value == nullptr || !is_reference(value)) return value;
    const long number = object_number(value);
    return number >= 1 && number <= PyList_GET_SIZE(objects) ? PyList_GET_ITEM(objects, number - 1) : nullptr;
  }

  // Calls visit(container) for `object` and every dictionary or array held directly inside it,
  // and on_reference(value) for every reference among their values. visit may change a
  // dictionary's entries before its values are read.
  template <typename Visit, typename OnReference>
  void run(PyObject* object, Visit&& visit, OnReference&& on_reference) {
    pending_.assign(1, object);
    while (!pending_.empty()) {
      PyObject* container = pending_.back();
      pending_.pop_back();
      if (PyDict_Check(container)) {
        visit(container);
        Py_ssize_t position = 0;
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        while (PyDict_Next(container, &position, &key, &value)) take(value, on_reference);
      } else if (PyList_Check(container)) {
        visit(container);
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(container); ++i) {
          take(PyList_GET_ITEM(container, i), on_reference);
        }
      }
    }
  }

 private:
  static PyTypeObject* type_of(const py::object& type) {
    return reinterpret_cast<PyTypeObject*>(type.ptr());
  }

  template <typename OnReference>
  void take(PyObject* value, OnReference& on_reference) {
    if (PyDict_Check(value) || PyList_Check(value)) {
      pending_.push_back(value);
    } else if (is_reference(value)) {
      on_reference(value);
    }
  }

  PyTypeObject* indirect_;
  PyTypeObject* stream_;
  std::vector<PyObject*> pending_;
};

// Calls visit(container, number) of each of `visitors`, in the order given, for every dictionary
// and array of the writer's objects (`number` the number of the object it is or is held in), in
// one walk: each value is read once however many passes share it. What a visitor removes from a
// container is not walked into, for the visitors after it nor for any other.
template <typename... Visitors>
void walk_objects(const Writer& writer, Visitors&... visitors) {
  py::list objects = pypdf_private::writer_objects(writer.object());
  Walk walk;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(objects.ptr()); ++i) {
    const long number = static_cast<long>(i) + 1;
    walk.run(
        PyList_GET_ITEM(objects.ptr(), i),
        [&](PyObject* container) { (visitors.visit(container, number), ...); },
        [](PyObject*) {});
  }
}

}  // namespace pdfbridge
