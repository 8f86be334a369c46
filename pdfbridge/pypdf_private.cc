#include "pdfbridge/pypdf_private.h"

#include <climits>
#include <string>

#include "pdfbridge/file_span.h"

namespace pdfbridge::pypdf_private {

namespace {

// The key under which pypdf's table of what a writer took from a reader keeps the reader.
constexpr const char* kReaderKey = "PreventGC";

// The attribute of such a table that holds the origin its streams' spans read from
// (file_span::origin_of), or None when the streams keep their bytes.
constexpr const char* kOriginSlot = "origin";

// Streams of fewer bytes keep them: a span would save little and cost a search of the file.
constexpr Py_ssize_t kSpannedFrom = 4096;

// Gives the reader's stream `stream`, number `number` and generation `generation`, a span of
// the file in place of its bytes, when they are many and stand in the file as they are.
void span_in_place(py::handle origin, py::handle reader, py::handle stream, py::handle number,
                   py::handle generation) {
  const py::object data = stored_data(stream);
  if (!PyBytes_CheckExact(data.ptr()) || PyBytes_GET_SIZE(data.ptr()) < kSpannedFrom) return;
  // The reader's table of where each object begins: {generation: {number: offset}}.
  const py::object table = reader.attr("xref");
  PyObject* offsets = PyDict_Check(table.ptr()) ? PyDict_GetItemWithError(table.ptr(), generation.ptr()) : nullptr;
  if (PyErr_Occurred()) throw py::error_already_set();
  if (offsets == nullptr || !PyDict_Check(offsets)) return;
  PyObject* offset = PyDict_GetItemWithError(offsets, number.ptr());
  if (PyErr_Occurred()) throw py::error_already_set();
  if (offset == nullptr || !PyLong_Check(offset)) return;
  const long long at = PyLong_AsLongLong(offset);
  if (at == -1 && PyErr_Occurred()) throw py::error_already_set();
  const py::object span = file_span::locate(origin, at, data);
  if (!span.is_none()) set_stream_data(stream, span);
}

// Once `key` is entered in the table `self` (see enter_letting_go): when it is an object's
// (number, generation), drops that object from the table's reader's cache unless it is a
// stream, which gets its span when the table has an origin. Once more changes nothing.
void let_go(py::handle self, py::handle key) {
  if (!PyTuple_CheckExact(key.ptr()) || PyTuple_GET_SIZE(key.ptr()) != 2) return;
  PyObject* reader = PyDict_GetItemString(self.ptr(), kReaderKey);
  if (reader == nullptr) return;
  py::object cache = py::handle(reader).attr("resolved_objects");
  // The cache's keys are (generation, number).
  const py::tuple cached = py::make_tuple(py::handle(PyTuple_GET_ITEM(key.ptr(), 1)),
                                          py::handle(PyTuple_GET_ITEM(key.ptr(), 0)));
  const auto object = py::reinterpret_borrow<py::object>(PyDict_GetItemWithError(cache.ptr(), cached.ptr()));
  if (!object) {
    if (PyErr_Occurred()) throw py::error_already_set();
    return;
  }
  static const py::handle stream_type =
      py::object(py::module_::import("pypdf.generic").attr("StreamObject")).release();
  const int stream = PyObject_IsInstance(object.ptr(), stream_type.ptr());
  if (stream < 0) throw py::error_already_set();
  if (stream == 0) {
    if (PyDict_DelItem(cache.ptr(), cached.ptr()) != 0) throw py::error_already_set();
    return;
  }
  py::object origin = self.attr(kOriginSlot);
  if (!origin.is_none()) {
    span_in_place(origin, reader, object, PyTuple_GET_ITEM(key.ptr(), 0), PyTuple_GET_ITEM(key.ptr(), 1));
  }
}

// Enters `key` → `value` in the table `self` (a dict); when `key` is an object's (number,
// generation), drops that object from the table's reader's cache unless it is a stream, which
// gets its span when the table has an origin. The copy, which pypdf fills after this, then
// shares the span.
void enter_letting_go(py::handle self, py::handle key, py::handle value) {
  if (PyDict_SetItem(self.ptr(), key.ptr(), value.ptr()) != 0) throw py::error_already_set();
  let_go(self, key);
}

// The class of such tables: a dict whose entries are made by enter_letting_go. Made once.
py::handle letting_go_table() {
  static py::handle table = [] {
    py::dict body;
    body["__slots__"] = py::make_tuple(kOriginSlot);
    const py::handle dict_type(reinterpret_cast<PyObject*>(&PyDict_Type));
    py::object made = py::module_::import("builtins").attr("type")("LettingGoTable", py::make_tuple(dict_type), body);
    made.attr("__setitem__") = py::cpp_function(enter_letting_go, py::name("__setitem__"), py::is_method(made));
    return made.release();
  }();
  return table;
}

}  // namespace

py::object writer_letting_go(py::handle reader, py::handle origin) {
  py::object writer = py::module_::import("pypdf").attr("PdfWriter")();
  py::object table = letting_go_table()();
  table.attr(kOriginSlot) = origin;
  if (PyDict_SetItemString(table.ptr(), kReaderKey, reader.ptr()) != 0) throw py::error_already_set();
  writer.attr("_id_translated")[py::module_::import("builtins").attr("id")(reader)] = table;
  return writer;
}

void clone_into(py::handle writer, py::handle reader) {
  writer.attr("clone_document_from_reader")(reader);
  py::object identifiers = writer.attr("_file_identifiers");
  if (!py::isinstance<py::list>(identifiers)) return;
  py::module_ generic = py::module_::import("pypdf.generic");
  for (int i = 0; i < 2; ++i) {
    py::object identifier = identifiers[py::int_(i)];
    if (py::isinstance(identifier, generic.attr("TextStringObject"))) {
      identifiers[py::int_(i)] = generic.attr("ByteStringObject")(identifier.attr("original_bytes"));
    }
  }
}

py::list writer_objects(py::handle writer) {
  py::object objects = writer.attr("_objects");
  if (!PyList_Check(objects.ptr())) {
    const std::string message = "PdfWriter._objects is a " + std::string(Py_TYPE(objects.ptr())->tp_name) + ", not a list";
    PyErr_SetString(PyExc_TypeError, message.c_str());
    throw py::error_already_set();
  }
  return py::reinterpret_steal<py::list>(objects.release());
}

py::object writer_info(py::handle writer) {
  return writer.attr("_info");
}

py::object writer_info_object(py::handle writer) {
  return writer.attr("_info_obj");
}

void give_info_object(py::handle writer, py::handle dictionary) {
  writer.attr("_info_obj") = add_object(writer, dictionary);
}

py::object add_object(py::handle writer, py::handle object) {
  return writer.attr("_add_object")(object);
}

py::object file_identifiers(py::handle writer) {
  return writer.attr("_file_identifiers");
}

void forget_file_identifiers(py::handle writer) {
  writer.attr("_file_identifiers") = py::none();
}

py::object encrypt_entry(py::handle writer) {
  return writer.attr("_encrypt_entry");
}

int64_t startxref(py::handle reader) { return reader.attr("_startxref").cast<int64_t>(); }

size_t null_objects(py::handle reader, const std::vector<long>& numbers) {
  py::dict tables = cross_references(reader);
  py::dict in_streams = packed_objects(reader);
  py::dict cache = resolved_objects(reader);
  py::object null = py::module_::import("pypdf.generic").attr("NullObject");
  size_t count = 0;
  for (const long number : numbers) {
    py::int_ key(number);
    for (auto [generation, entries] : tables) {
      if (!py::cast<py::dict>(entries).contains(key)) continue;
      cache[py::make_tuple(generation, key)] = null();
      ++count;
    }
    if (in_streams.contains(key)) {
      cache[py::make_tuple(0, key)] = null();
      ++count;
    }
  }
  return count;
}

py::object security_handler(py::handle document) {
  return document.attr("_encryption");
}

bool opened(py::handle reader) {
  py::object handler = security_handler(reader);
  return !handler.is_none() && handler.attr("is_decrypted")().cast<bool>();
}

namespace {

// The security handler's number `name` (an int, or a real as pypdf read it from the file) as a
// long: a fraction dropped, a value beyond a long's range clamped to it.
long handler_number(py::handle handler, const char* name) {
  const auto whole = py::reinterpret_steal<py::object>(PyNumber_Long(handler.attr(name).ptr()));
  if (!whole) throw py::error_already_set();
  int overflow = 0;
  const long value = PyLong_AsLongAndOverflow(whole.ptr(), &overflow);
  if (value == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (overflow != 0) return overflow > 0 ? LONG_MAX : LONG_MIN;
  return value;
}

}  // namespace

Decryption decryption(py::handle reader) {
  py::object handler = security_handler(reader);
  return Decryption{handler_number(handler, "version"), handler_number(handler, "revision"),
                    py::str(handler.attr("stream_filter")), py::str(handler.attr("string_filter")),
                    py::str(handler.attr("embedded_file_filter"))};
}

bool empty_user_password(py::handle reader) {
  py::object encryption = security_handler(reader);
  py::module_ algorithms = py::module_::import("pypdf._encryption");
  py::object values = encryption.attr("values");
  py::bytes empty("");
  py::object key;
  if (handler_number(encryption, "version") <= 4) {
    key = algorithms.attr("AlgV4").attr("verify_user_password")(
        empty, encryption.attr("revision"), encryption.attr("key_size"), values.attr("owner_password_value"),
        values.attr("user_password_value"), encryption.attr("permissions"), encryption.attr("id1_entry"),
        encryption.attr("encrypt_metadata"));
  } else {
    key = algorithms.attr("AlgV5").attr("verify_user_password")(
        encryption.attr("revision"), empty, values.attr("user_password_value"),
        values.attr("user_encryption_value"));
  }
  return py::len(key) > 0;
}

py::object encrypted(py::handle handler, py::handle object, long number) {
  return handler.attr("encrypt_object")(object, number, 0);
}

namespace {

// The attribute's name, made once for loops over many streams: it lives as long as the process
// (the interpreter is started once and never restarted).
PyObject* stream_data_name() {
  static PyObject* const name = PyUnicode_InternFromString("_data");
  return name;
}

}  // namespace

py::object stored_data(py::handle stream) {
  auto data = py::reinterpret_steal<py::object>(PyObject_GetAttr(stream.ptr(), stream_data_name()));
  if (!data) throw py::error_already_set();
  return data;
}

py::object stream_data(py::handle stream) {
  py::object data = stored_data(stream);
  if (file_span::is_span(data)) return file_span::read(data);
  return data;
}

void hold_stream_data(py::handle stream) {
  py::object data = stored_data(stream);
  if (file_span::is_span(data)) set_stream_data(stream, file_span::read(data));
}

void set_stream_data(py::handle stream, py::handle data) {
  if (PyObject_SetAttr(stream.ptr(), stream_data_name(), data.ptr()) != 0) throw py::error_already_set();
}

void replace_stream_data(py::handle stream, py::handle data) {
  set_stream_data(stream, data);
  if (py::hasattr(stream, "decoded_self")) stream.attr("decoded_self") = py::none();
  py::module_ generic = py::module_::import("pypdf.generic");
  stream[generic.attr("NameObject")("/Length")] = generic.attr("NumberObject")(py::len(data));
}

py::object xmp_builder() {
  return py::module_::import("pypdf.xmp").attr("_XmpBuilder")();
}

py::object translation_table(py::handle writer, py::handle reader) {
  return writer.attr("_id_translated")[py::module_::import("builtins").attr("id")(reader)];
}

py::object new_for_clone(py::handle dictionary) {
  return dictionary.attr("_new_for_clone")();
}

namespace {

// The class of a list whose clear() keeps its items: PdfWriter._objects while pypdf's clone runs
// over the copies made. Made once.
py::handle list_kept_on_clear() {
  static py::handle made = [] {
    py::dict body;
    const py::handle list_type(reinterpret_cast<PyObject*>(&PyList_Type));
    py::object type = py::module_::import("builtins").attr("type")("KeptOnClear", py::make_tuple(list_type), body);
    type.attr("clear") = py::cpp_function([](py::handle) {}, py::name("clear"), py::is_method(type));
    return type.release();
  }();
  return made;
}

}  // namespace

void clone_over_copies(py::handle writer, py::handle reader, const std::function<void()>& copy_objects) {
  writer_objects(writer).attr("clear")();
  copy_objects();
  writer.attr("_objects") = list_kept_on_clear()(writer_objects(writer));
  // A plain list of the same objects again.
  const auto make_plain = [&] {
    auto plain = py::reinterpret_steal<py::object>(PySequence_List(writer_objects(writer).ptr()));
    if (!plain) throw py::error_already_set();
    writer.attr("_objects") = plain;
  };
  try {
    clone_into(writer, reader);
  } catch (py::error_already_set&) {
    make_plain();
    throw;
  }
  make_plain();
  // pypdf's clone read again some objects that the copies let go of (the document information),
  // and took the copies entered: they go again.
  const py::object table = translation_table(writer, reader);
  for (py::handle key : py::list(table)) let_go(table, key);
}

void resolve_links(py::handle writer) {
  writer.attr("_resolve_links")();
}

namespace {

// The dictionary `object`, the attribute `name` of a pypdf object, itself; TypeError when it is
// no dict.
py::dict dictionary_itself(py::object object, const char* name) {
  if (!PyDict_Check(object.ptr())) {
    const std::string message = std::string(name) + " is a " + Py_TYPE(object.ptr())->tp_name + ", not a dict";
    PyErr_SetString(PyExc_TypeError, message.c_str());
    throw py::error_already_set();
  }
  return py::reinterpret_steal<py::dict>(object.release());
}

}  // namespace

py::dict cross_references(py::handle reader) {
  return dictionary_itself(reader.attr("xref"), "PdfReader.xref");
}

py::dict packed_objects(py::handle reader) {
  return dictionary_itself(reader.attr("xref_objStm"), "PdfReader.xref_objStm");
}

py::dict resolved_objects(py::handle reader) {
  return dictionary_itself(reader.attr("resolved_objects"), "PdfReader.resolved_objects");
}

}  // namespace pdfbridge::pypdf_private
