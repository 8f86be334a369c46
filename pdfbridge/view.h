// Borrowed views over the objects a pypdf writer holds, for the clearing's passes: a value of
// any kind, a dictionary (pypdf's DictionaryObject and StreamObject, both dicts), an array
// (ArrayObject, a list) and the writer's list of objects, which resolves references and knows
// pypdf's own types (references, streams, names, null). A view owns nothing: the writer keeps
// what it shows alive, and a view lives no longer than the pass that made it. Every call that
// can fail raises at once (error_already_set); a missing entry or a reference to nothing is no
// error but an empty Value. The CPython calls of the passes stay here and in walk.h.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdfbridge/document.h"

namespace pdfbridge {

namespace py = pybind11;

class Dictionary;
class Array;

// Any value of a writer's object, or nothing (empty) where an entry is missing or a reference
// names no object.
class Value {
 public:
  Value() = default;
  explicit Value(py::handle object) : object_(object.ptr()) {}

  explicit operator bool() const { return object_ != nullptr; }
  py::handle handle() const { return object_; }
  // The value's identity, for sets of objects seen: two views of the very same object have the
  // same one.
  const void* identity() const { return object_; }

  bool is_dictionary() const { return object_ != nullptr && PyDict_Check(object_); }
  bool is_array() const { return object_ != nullptr && PyList_Check(object_); }
  bool is_none() const { return object_ == Py_None; }
  // A name or a text string (both str to pypdf).
  bool is_text() const { return object_ != nullptr && PyUnicode_Check(object_); }
  // Whether it is a name or text string that reads `text` (ASCII).
  bool is_text(const char* text) const {
    return is_text() && PyUnicode_CompareWithASCIIString(object_, text) == 0;
  }
  bool is_bytes() const { return object_ != nullptr && PyBytes_Check(object_); }
  bool is_int() const { return object_ != nullptr && PyLong_Check(object_); }

  // The text of a name or text string (UTF-8), the bytes of a byte string; nullopt for any
  // other value.
  std::optional<std::string> text() const {
    if (is_bytes()) return std::string(bytes());
    if (!is_text()) return std::nullopt;
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(object_, &size);
    if (utf8 == nullptr) throw py::error_already_set();
    return std::string(utf8, static_cast<size_t>(size));
  }
  // Whether a name or text string holds the character NUL.
  bool holds_nul() const {
    if (!is_text()) return false;
    const Py_ssize_t at = PyUnicode_FindChar(object_, 0, 0, PyUnicode_GET_LENGTH(object_), 1);
    if (at == -2) throw py::error_already_set();
    return at >= 0;
  }
  // The bytes of a byte string, which stay as long as the value; empty for any other value.
  std::string_view bytes() const {
    if (!is_bytes()) return {};
    return {PyBytes_AS_STRING(object_), static_cast<size_t>(PyBytes_GET_SIZE(object_))};
  }
  // Whether it equals `other` as Python compares them (a stream's entries and data alike).
  bool equals(Value other) const {
    const int same = PyObject_RichCompareBool(object_, other.object_, Py_EQ);
    if (same < 0) throw py::error_already_set();
    return same == 1;
  }

  // The value as a dictionary or an array; raises TypeError when it is not one.
  Dictionary dictionary() const;
  Array array() const;

 private:
  [[noreturn]] static void wrong_type(const char* expected) {
    PyErr_Format(PyExc_TypeError, "expected %s", expected);
    throw py::error_already_set();
  }

  PyObject* object_ = nullptr;
};

// A dictionary of a writer's object, or a stream's dictionary.
class Dictionary {
 public:
  explicit Dictionary(Value dictionary) : dictionary_(dictionary.handle().ptr()) {}

  Value value() const { return Value(dictionary_); }

  // The entry `key`, unresolved; empty when it is missing.
  Value get(const py::str& key) const {
    PyObject* value = PyDict_GetItemWithError(dictionary_, key.ptr());
    if (value == nullptr && PyErr_Occurred() != nullptr) throw py::error_already_set();
    return Value(value);
  }
  Value get(const char* key) const { return get(py::str(key)); }
  bool has(const char* key) const { return static_cast<bool>(get(key)); }
  // Whether the entry `key` is the name (or text) `name`.
  bool holds(const char* key, const char* name) const { return get(key).is_text(name); }

  // Removes the entry `key`; returns whether it was there.
  bool remove(const py::str& key) const {
    const int present = PyDict_Contains(dictionary_, key.ptr());
    if (present < 0 || (present == 1 && PyObject_DelItem(dictionary_, key.ptr()) != 0)) {
      throw py::error_already_set();
    }
    return present == 1;
  }
  // Removes each of `keys`; returns whether one was there.
  bool remove(const std::vector<py::str>& keys) const {
    bool removed = false;
    for (const py::str& key : keys) removed = remove(key) || removed;
    return removed;
  }
  // Removes every entry but `kept`; returns whether one went.
  bool keep_only(const std::vector<py::str>& kept) const {
    std::vector<py::str> gone;
    for_each([&](Value key, Value) {
      bool keep = false;
      for (const py::str& name : kept) keep = keep || key.equals(Value(name));
      if (!keep) gone.push_back(py::reinterpret_borrow<py::str>(key.handle()));
    });
    return remove(gone);
  }

  // Sets the entry `key` to `value`. Setting an entry that is there already is allowed while
  // for_each runs; adding one is not.
  void set(Value key, py::handle value) const {
    if (PyObject_SetItem(dictionary_, key.handle().ptr(), value.ptr()) != 0) throw py::error_already_set();
  }

  Py_ssize_t size() const { return PyDict_GET_SIZE(dictionary_); }

  // Calls visit(key, value) for each entry, in the dictionary's order. visit may change the
  // values of entries that are there, not add or remove one.
  template <typename Visit>
  void for_each(Visit&& visit) const {
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(dictionary_, &position, &key, &value)) visit(Value(key), Value(value));
  }

 private:
  PyObject* dictionary_;
};

// An array of a writer's object.
class Array {
 public:
  explicit Array(Value array) : array_(array.handle().ptr()) {}

  Py_ssize_t size() const { return PyList_GET_SIZE(array_); }
  // The item at `index` (below size()), unresolved.
  Value operator[](Py_ssize_t index) const { return Value(PyList_GET_ITEM(array_, index)); }
  // Puts `value` at `index` (below size()).
  void set(Py_ssize_t index, py::handle value) const {
    if (PyList_SetItem(array_, index, value.inc_ref().ptr()) != 0) throw py::error_already_set();
  }
  // Removes the items from `from` up to, not including, `to`.
  void erase(Py_ssize_t from, Py_ssize_t to) const {
    if (PyList_SetSlice(array_, from, to, nullptr) != 0) throw py::error_already_set();
  }

 private:
  PyObject* array_;
};

inline Dictionary Value::dictionary() const {
  if (!is_dictionary()) wrong_type("a dictionary");
  return Dictionary(*this);
}

inline Array Value::array() const {
  if (!is_array()) wrong_type("an array");
  return Array(*this);
}

// pypdf's own types among the values of its objects.
class Types {
 public:
  Types() {
    py::module_ generic = py::module_::import("pypdf.generic");
    reference_ = generic.attr("IndirectObject");
    stream_ = generic.attr("StreamObject");
    name_ = generic.attr("NameObject");
    null_ = generic.attr("NullObject");
  }

  bool is_reference(Value value) const { return is(value, reference_); }
  bool is_stream(Value value) const { return is(value, stream_); }
  // A name (NameObject) as such, not a text string.
  bool is_name(Value value) const { return is(value, name_); }
  bool is_null(Value value) const { return is(value, null_); }

  // The number of the object that `reference` (an IndirectObject) names.
  static long number(Value reference) { return reference.handle().attr("idnum").cast<long>(); }

 private:
  static bool is(Value value, const py::object& type) {
    return value && PyObject_TypeCheck(value.handle().ptr(), reinterpret_cast<PyTypeObject*>(type.ptr())) != 0;
  }

  py::object reference_;
  py::object stream_;
  py::object name_;
  py::object null_;
};

// The writer's list of objects (object number n at index n - 1, None where one was dropped),
// and the references among their values resolved against it.
class Objects {
 public:
  explicit Objects(const Writer& writer);

  const Types& types() const { return types_; }
  long count() const { return static_cast<long>(PyList_GET_SIZE(objects_.ptr())); }
  // Object `number` (1 to count()); None where it was dropped.
  Value at(long number) const { return Value(PyList_GET_ITEM(objects_.ptr(), number - 1)); }
  // Drops object `number` (1 to count()): its place holds None.
  void drop(long number) const { Array(Value(objects_)).set(number - 1, Py_None); }

  // What `value` stands for: itself, or the object a reference names; empty for an empty value
  // and for a reference to nothing.
  Value resolve(Value value) const {
    if (!types_.is_reference(value)) return value;
    const long number = Types::number(value);
    return number >= 1 && number <= count() ? at(number) : Value();
  }
  // `value` resolved, when that is a dictionary (a stream's included); nullopt otherwise.
  std::optional<Dictionary> dictionary(Value value) const {
    const Value resolved = resolve(value);
    if (!resolved.is_dictionary()) return std::nullopt;
    return Dictionary(resolved);
  }
  // `value` resolved, when that is an array; nullopt otherwise.
  std::optional<Array> array(Value value) const {
    const Value resolved = resolve(value);
    if (!resolved.is_array()) return std::nullopt;
    return Array(resolved);
  }
  // Whether the entry `key` of `dictionary`, resolved, is the name (or text) `name`.
  bool holds(Dictionary dictionary, const char* key, const char* name) const {
    return resolve(dictionary.get(key)).is_text(name);
  }
  // Whether `value` (resolved) is a dictionary shaped as an information dictionary is (the
  // document's, a thread's): each of its values, resolved, a text or byte string, null, or the
  // name of a /Trapped entry. Any other value (a number, an array, a dictionary, a reference to
  // one, another name) may be what a part of the document needs.
  bool holds_only_information(Value value) const {
    if (!value.is_dictionary() || types_.is_stream(value)) return false;
    bool only = true;
    value.dictionary().for_each([&](Value key, Value entry) {
      const Value resolved = resolve(entry);
      const bool name = types_.is_name(resolved);
      only = only && (resolved.is_bytes() || (resolved.is_text() && (!name || key.is_text("/Trapped"))) ||
                      !resolved || types_.is_null(resolved) || resolved.is_none());
    });
    return only;
  }
  // Whether `value` (resolved) is a part of the document with a role of its own, whatever else
  // refers to it: a stream, or a dictionary with a type (/Type, /Subtype, /S, /FT) or a place in
  // a tree (/Kids, /Parent, the catalog's /Pages). A dictionary that only describes (a thread's
  // or the document's information, a layer's usage) has none of these; the catalog and the
  // pages always do.
  bool has_role(Value value) const {
    if (!value.is_dictionary() || types_.is_stream(value)) return value.is_dictionary();
    const Dictionary dictionary = value.dictionary();
    for (const char* key : {"/Type", "/Subtype", "/S", "/FT", "/Kids", "/Parent", "/Pages"}) {
      if (dictionary.has(key)) return true;
    }
    return false;
  }

 private:
  py::list objects_;
  Types types_;
};

}  // namespace pdfbridge
