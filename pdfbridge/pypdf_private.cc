#include "pdfbridge/pypdf_private.h"

namespace pdfbridge::pypdf_private {

py::list writer_objects(py::handle writer) {
  return writer.attr("_objects");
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

py::object security_handler(py::handle document) {
  return document.attr("_encryption");
}

bool opened(py::handle reader) {
  py::object handler = security_handler(reader);
  return !handler.is_none() && handler.attr("is_decrypted")().cast<bool>();
}

bool empty_user_password(py::handle reader) {
  py::object encryption = security_handler(reader);
  py::module_ algorithms = py::module_::import("pypdf._encryption");
  py::object values = encryption.attr("values");
  py::bytes empty("");
  py::object key;
  if (encryption.attr("version").cast<long>() <= 4) {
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

py::object stream_data(py::handle stream) {
  auto data = py::reinterpret_steal<py::object>(PyObject_GetAttr(stream.ptr(), stream_data_name()));
  if (!data) throw py::error_already_set();
  return data;
}

void set_stream_data(py::handle stream, py::handle data) {
  if (PyObject_SetAttr(stream.ptr(), stream_data_name(), data.ptr()) != 0) throw py::error_already_set();
}

py::object xmp_builder() {
  return py::module_::import("pypdf.xmp").attr("_XmpBuilder")();
}

}  // namespace pdfbridge::pypdf_private
