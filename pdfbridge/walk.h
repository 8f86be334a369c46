// Walking a pypdf writer's objects from C++: the values held directly inside each object, and
// the object numbers that references name; and one walk that several passes share. Used only
// inside the bridge.
#pragma once

#include <pybind11/pybind11.h>

#include <utility>
#include <vector>

#include "pdfbridge/document.h"
#include "pdfbridge/view.h"

namespace pdfbridge {

namespace py = pybind11;

// The number of the writer's object that `reference` (an IndirectObject, or None) names; 0 for
// None.
inline long object_number(py::handle reference) {
  return reference.is_none() ? 0 : reference.attr("idnum").cast<long>();
}

// A walk over the values held directly inside the writer's objects: every dictionary and array
// that is not an object of its own, at any depth, without recursion (documents may nest
// thousands deep). The walk owns each container it has yet to visit: whatever a visitor does,
// nothing the walk holds is freed under it.
class Walk {
 public:
  // Calls visit(container) for `object` and every dictionary or array held directly inside it,
  // and on_reference(value) for every reference among their values. visit may change the
  // entries of the container it is given, before its values are read; what it removes is not
  // walked into. Neither may change any other object, nor on_reference any at all: a change
  // to another object waits until the walk is over.
  template <typename Visit, typename OnReference>
  void run(Value object, Visit&& visit, OnReference&& on_reference) {
    pending_.clear();
    pending_.push_back(py::reinterpret_borrow<py::object>(object.handle()));
    while (!pending_.empty()) {
      const py::object container = std::move(pending_.back());
      pending_.pop_back();
      PyObject* const held = container.ptr();
      if (PyDict_Check(held)) {
        visit(Value(container));
        Py_ssize_t position = 0;
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        while (PyDict_Next(held, &position, &key, &value)) take(value, on_reference);
      } else if (PyList_Check(held)) {
        visit(Value(container));
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(held); ++i) take(PyList_GET_ITEM(held, i), on_reference);
      }
    }
  }

 private:
  template <typename OnReference>
  void take(PyObject* value, OnReference& on_reference) {
    if (PyDict_Check(value) || PyList_Check(value)) {
      pending_.push_back(py::reinterpret_borrow<py::object>(value));
    } else if (types_.is_reference(Value(value))) {
      on_reference(Value(value));
    }
  }

  Types types_;
  std::vector<py::object> pending_;
};

// A copy of `value` (a value of a writer's object) whose dictionaries and arrays, held directly
// at any depth, are new ones of the same types: it shares no container with the document, so
// putting it anywhere makes no container hold itself. References, streams and other values are
// the very objects. Without recursion.
inline py::object copy_direct(py::handle value) {
  const auto container = [](py::handle held) {
    return (PyDict_Check(held.ptr()) || PyList_Check(held.ptr())) && !Types().is_stream(Value(held));
  };
  if (!container(value)) return py::reinterpret_borrow<py::object>(value);
  struct Copying {
    py::object source;
    py::object target;
  };
  std::vector<Copying> pending;
  const auto fresh = [&](py::handle source) {
    py::object target = py::type::of(source)();
    pending.push_back({py::reinterpret_borrow<py::object>(source), target});
    return target;
  };
  py::object copy = fresh(value);
  while (!pending.empty()) {
    const Copying at = std::move(pending.back());
    pending.pop_back();
    if (PyDict_Check(at.source.ptr())) {
      for (auto [key, held] : py::reinterpret_borrow<py::dict>(at.source)) {
        at.target[key] = container(held) ? fresh(held) : py::reinterpret_borrow<py::object>(held);
      }
    } else {
      for (py::handle held : py::reinterpret_borrow<py::list>(at.source)) {
        at.target.attr("append")(container(held) ? fresh(held) : py::reinterpret_borrow<py::object>(held));
      }
    }
  }
  return copy;
}

// Calls visit(container, number) of each of `visitors`, in the order given, for every dictionary
// and array of the writer's objects (`number` the number of the object it is or is held in), in
// one walk: each value is read once however many passes share it. A visitor changes only the
// container it is given (what it removes is not walked into, for the visitors after it nor for
// any other); what it would change elsewhere it keeps for a finish() of its own, called once the
// walk is over.
template <typename... Visitors>
void walk_objects(const Writer& writer, Visitors&... visitors) {
  const Objects objects(writer);
  Walk walk;
  for (long number = 1; number <= objects.count(); ++number) {
    walk.run(
        objects.at(number), [&](Value container) { (visitors.visit(container, number), ...); }, [](Value) {});
  }
}

}  // namespace pdfbridge
