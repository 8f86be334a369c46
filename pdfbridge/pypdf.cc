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
  return pypdf().attr("PdfReader")(py::module_::import("io").attr("open")(path, "rb"));
}

py::object read_document(py::handle path) {
  return pypdf().attr("PdfReader")(path);
}

std::pair<size_t, size_t> objects_read(py::handle reader) {
  size_t listed = py::len(reader.attr("xref_objStm"));
  for (py::handle numbers : py::dict(reader.attr("xref")).attr("values")()) listed += py::len(numbers);
  return {py::len(reader.attr("resolved_objects")), listed};
}

py::object clone_writer(py::handle source) {
  using namespace pybind11::literals;
  return pypdf().attr("PdfWriter")("clone_from"_a = source, "keep_initial_header"_a = true);
}

namespace {

// The entry `key` of a pypdf dictionary, references resolved; `otherwise` when it is missing.
py::object entry(py::handle dictionary, const char* key, const py::object& otherwise) {
  return dictionary.attr("get")(key, otherwise).attr("get_object")();
}

// pypdf's name of the algorithm an /Encrypt dictionary uses, or a stronger one of the same
// cipher: RC4 with 40-bit keys stays so only in revision 2 (whose permissions have fewer bits),
// RC4 of revision 3 and of version 4's /V2 filter becomes RC4-128.
std::string algorithm_of(py::handle encrypt) {
  const long version = entry(encrypt, "/V", py::int_(0)).cast<long>();
  const long revision = entry(encrypt, "/R", py::int_(0)).cast<long>();
  if (version >= 5) return revision == 5 ? "AES-256-R5" : "AES-256";
  if (version == 4) {
    py::object filters = entry(encrypt, "/CF", py::dict());
    for (const char* default_filter : {"/StmF", "/StrF"}) {
      py::object name = entry(encrypt, default_filter, py::str("/Identity"));
      if (name.equal(py::str("/Identity"))) continue;
      py::object method = entry(entry(filters, py::str(name).cast<std::string>().c_str(), py::dict()),
                                "/CFM", py::str("/None"));
      if (method.equal(py::str("/AESV2"))) return "AES-128";
      if (method.equal(py::str("/AESV3"))) return "AES-256";
    }
    return "RC4-128";
  }
  return version <= 1 || revision <= 2 ? "RC4-40" : "RC4-128";
}

}  // namespace

std::optional<Protection> protection_of(py::handle reader) {
  if (!reader.attr("is_encrypted").cast<bool>()) return std::nullopt;
  py::object encrypt = reader.attr("trailer")["/Encrypt"].attr("get_object")();
  Protection protection;
  protection.algorithm = algorithm_of(encrypt);
  protection.permissions = reader.attr("user_access_permissions");
  if (entry(encrypt, "/V", py::int_(0)).cast<long>() >= 4) {
    py::object streams = entry(encrypt, "/StmF", py::str("/Identity"));
    protection.attachments_undecrypted = !entry(encrypt, "/EFF", streams).equal(streams);
  }
  return protection;
}

void protect(py::handle writer, const Protection& protection) {
  using namespace pybind11::literals;
  // At least 128 bits from the system's generator in the 32 bytes that RC4 and AES-128 use.
  writer.attr("encrypt")(
      "user_password"_a = "",
      "owner_password"_a = py::module_::import("secrets").attr("token_urlsafe")(32),
      "permissions_flag"_a = protection.permissions, "algorithm"_a = protection.algorithm);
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

namespace {

// Raises pypdf's PdfReadError saying what a copy of the misread document would lose.
[[noreturn]] void refuse(const std::string& loss) {
  py::object error = pypdf().attr("errors").attr("PdfReadError");
  PyErr_SetObject(error.ptr(), py::str("pypdf misreads this document: " + loss +
                                       "; no copy was written").ptr());
  throw py::error_already_set();
}

bool is_key(PyObject* key, const char* name) {
  return PyUnicode_Check(key) && PyUnicode_CompareWithASCIIString(key, name) == 0;
}

bool is_name(PyObject* value, PyTypeObject* name_type, const char* name) {
  return PyObject_TypeCheck(value, name_type) &&
         PyUnicode_CompareWithASCIIString(value, name) == 0;
}

bool holds_nul(PyObject* value, PyTypeObject* name_type) {
  return PyObject_TypeCheck(value, name_type) &&
         PyUnicode_FindChar(value, 0, 0, PyUnicode_GET_LENGTH(value), 1) >= 0;
}

}  // namespace

void require_read_whole(py::handle writer, bool attachments_undecrypted) {
  py::module_ generic = py::module_::import("pypdf.generic");
  auto* name_type = reinterpret_cast<PyTypeObject*>(generic.attr("NameObject").ptr());
  auto* null_type = reinterpret_cast<PyTypeObject*>(generic.attr("NullObject").ptr());
  py::list objects = writer.attr("_objects");
  const Py_ssize_t count = PyList_GET_SIZE(objects.ptr());
  Walk walk;
  // The writer's object a value stands for: itself, or the object a reference names (nullptr
  // for a reference to nothing).
  const auto resolve = [&](PyObject* value) -> PyObject* {
    if (!walk.is_reference(value)) return value;
    const long number = object_number(value);
    return number >= 1 && number <= count ? PyList_GET_ITEM(objects.ptr(), number - 1) : nullptr;
  };
  const auto name_text = [](PyObject* name) { return py::repr(name).cast<std::string>(); };

  const auto visit = [&](PyObject* container) {
    if (PyList_Check(container)) {
      for (Py_ssize_t i = 0; i < PyList_GET_SIZE(container); ++i) {
        PyObject* item = PyList_GET_ITEM(container, i);
        if (holds_nul(item, name_type)) {
          refuse("the name " + name_text(item) + " holds a NUL byte, a delimiter taken into the "
                 "name, so the copy would lose the colour space, font or resource it names");
        }
      }
      return;
    }
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(container, &position, &key, &value)) {
      if (holds_nul(key, name_type) || holds_nul(value, name_type)) {
        refuse("the name " + name_text(holds_nul(key, name_type) ? key : value) +
               " holds a NUL byte, a delimiter taken into the name, so the copy would lose the "
               "colour space, font or resource it names");
      }
      if (is_key(key, "/Type") && is_name(value, name_type, "/XRef")) {
        refuse("it takes a cross-reference stream for a part of the document, so the copy "
               "would lose that part (a font, a page's comments, text)");
      }
      if (attachments_undecrypted && (is_key(key, "/EF") ||
                                      (is_key(key, "/Type") &&
                                       is_name(value, name_type, "/EmbeddedFile")))) {
        refuse("its attachments are encrypted under a crypt filter of their own, which pypdf "
               "cannot decrypt, so the copy would hold them garbled");
      }
      if (!is_key(key, "/XObject")) continue;
      PyObject* resources = resolve(value);
      if (resources == nullptr || !PyDict_Check(resources)) continue;
      Py_ssize_t at = 0;
      PyObject* resource_name = nullptr;
      PyObject* resource = nullptr;
      while (PyDict_Next(resources, &at, &resource_name, &resource)) {
        PyObject* target = resolve(resource);
        if (target == nullptr || target == Py_None || walk.is_stream(target) ||
            PyObject_TypeCheck(target, null_type)) {
          continue;
        }
        refuse("the image or form " + name_text(resource_name) + " is read without its data, "
               "so the copy would lose it");
      }
    }
  };
  for (Py_ssize_t i = 0; i < count; ++i) {
    walk.run(PyList_GET_ITEM(objects.ptr(), i), visit, [](PyObject*) {});
  }
}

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
  // What pypdf's compress_identical_objects(remove_duplicates=False) keeps, without hashing
  // every object first: the objects that the catalog, the document information, the file
  // identifier and the encryption dictionary lead to.
  py::list objects = writer.attr("_objects");
  const Py_ssize_t count = PyList_GET_SIZE(objects.ptr());
  std::vector<bool> reachable(static_cast<size_t>(count) + 1, false);
  std::vector<PyObject*> to_walk;
  Walk walk;
  const auto reach = [&](PyObject* reference) {
    if (py::reinterpret_borrow<py::object>(reference).attr("pdf").ptr() != writer.ptr()) return;
    const long number = object_number(reference);
    if (number < 1 || number > count || reachable[static_cast<size_t>(number)]) return;
    reachable[static_cast<size_t>(number)] = true;
    to_walk.push_back(PyList_GET_ITEM(objects.ptr(), number - 1));
  };
  for (const char* root : {"root_object", "_info", "_file_identifiers", "_encrypt_entry"}) {
    py::object object = writer.attr(root);
    if (object.is_none()) continue;
    py::object reference = py::getattr(object, "indirect_reference", py::none());
    if (!reference.is_none()) {
      reach(reference.ptr());
    } else {
      walk.run(object.ptr(), [](PyObject*) {}, reach);
    }
  }
  while (!to_walk.empty()) {
    PyObject* object = to_walk.back();
    to_walk.pop_back();
    if (walk.is_reference(object)) {
      reach(object);
    } else {
      walk.run(object, [](PyObject*) {}, reach);
    }
  }
  for (Py_ssize_t i = 0; i < count; ++i) {
    if (!reachable[static_cast<size_t>(i) + 1] && PyList_GET_ITEM(objects.ptr(), i) != Py_None) {
      if (PyList_SetItem(objects.ptr(), i, py::none().release().ptr()) != 0) throw py::error_already_set();
    }
  }
}

void write(py::handle writer, py::handle file) {
  writer.attr("write")(file);
}

void close(py::handle document) {
  document.attr("close")();
}

}  // namespace pdfbridge
