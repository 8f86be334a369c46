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

namespace {

// The number of the writer's object that `reference` (an IndirectObject, or None) names; 0 for
// None.
long object_number(py::handle reference) {
  return reference.is_none() ? 0 : reference.attr("idnum").cast<long>();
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

// Whether the stream dictionary's only filter is /DCTDecode (JPEG).
bool only_dct_filter(const Walk& walk, PyObject* stream) {
  auto filter = py::reinterpret_borrow<py::object>(PyDict_GetItemString(stream, "/Filter"));
  if (!filter) return false;
  if (walk.is_reference(filter.ptr())) filter = filter.attr("get_object")();
  if (PyList_Check(filter.ptr())) {
    if (PyList_GET_SIZE(filter.ptr()) != 1) return false;
    filter = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(filter.ptr(), 0));
  }
  return PyUnicode_Check(filter.ptr()) &&
         PyUnicode_CompareWithASCIIString(filter.ptr(), "/DCTDecode") == 0;
}

void rewrite_stream(py::handle stream, const JpegRewrite& rewrite) {
  py::object data = stream.attr("_data");
  if (!PyBytes_Check(data.ptr())) return;
  const std::optional<std::string> replaced = rewrite(
      std::string_view(PyBytes_AS_STRING(data.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(data.ptr()))));
  if (!replaced) return;
  stream.attr("_data") = py::bytes(*replaced);
  // A decoded copy pypdf may have cached would still hold the old bytes.
  if (py::hasattr(stream, "decoded_self")) stream.attr("decoded_self") = py::none();
  py::module_ generic = py::module_::import("pypdf.generic");
  stream[generic.attr("NameObject")("/Length")] = generic.attr("NumberObject")(replaced->size());
}

}  // namespace

bool info_is_shared(py::handle writer) {
  const long info = object_number(writer.attr("_info_obj"));
  if (info == 0) return false;
  if (object_number(writer.attr("root_object").attr("indirect_reference")) == info) return true;

  py::list objects = writer.attr("_objects");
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
  py::object own = py::module_::import("pypdf.generic").attr("DictionaryObject")(writer.attr("_info"));
  writer.attr("_info_obj") = writer.attr("_add_object")(own);
}

bool strip(py::handle writer, const std::vector<std::string>& names, const JpegRewrite& rewrite_jpeg) {
  const long info = object_number(writer.attr("_info_obj"));
  std::vector<py::str> keys(names.begin(), names.end());
  py::list objects = writer.attr("_objects");
  Walk walk;
  bool removed = false;
  const auto visit = [&](PyObject* container) {
    if (!PyDict_Check(container)) return;
    for (const py::str& key : keys) {
      const int present = PyDict_Contains(container, key.ptr());
      if (present < 0 || (present == 1 && PyObject_DelItem(container, key.ptr()) != 0)) {
        throw py::error_already_set();
      }
      removed = removed || present == 1;
    }
    if (walk.is_stream(container) && only_dct_filter(walk, container)) {
      rewrite_stream(container, rewrite_jpeg);
    }
  };
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(objects.ptr()); ++i) {
    if (i + 1 == info) continue;
    walk.run(PyList_GET_ITEM(objects.ptr(), i), visit, [](PyObject*) {});
  }
  return removed;
}

void renew_file_identifier(py::handle writer) {
  writer.attr("_file_identifiers") = py::none();
  writer.attr("generate_file_identifiers")();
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
