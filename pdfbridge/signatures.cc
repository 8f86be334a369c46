#include "pdfbridge/signatures.h"

#include <set>

#include "pdfbridge/walk.h"

namespace pdfbridge {

namespace {

// Bits of the form's /SigFlags: the document holds signatures; it may only be appended to.
constexpr long kSignaturesExist = 1;
constexpr long kAppendOnly = 2;
// How far a field's /Parent chain is followed for the field type it inherits (a chain that
// long is a loop).
constexpr int kMostParents = 64;

// The entry `key` of a pypdf dictionary, a reference resolved; None when it is missing.
py::object entry(py::handle dictionary, const char* key) {
  py::object value = dictionary.attr("get")(key);
  return value.is_none() ? value : value.attr("get_object")();
}

}  // namespace

Unsigned remove_signatures(py::handle writer) {
  py::list objects = writer.attr("_objects");
  const Py_ssize_t count = PyList_GET_SIZE(objects.ptr());
  Walk walk;
  const auto resolve = [&](PyObject* value) { return walk.resolve(objects.ptr(), value); };
  // A field's type: its own /FT, or the one it inherits from its ancestors.
  const auto field_type = [&](PyObject* field) -> PyObject* {
    for (int depth = 0; field != nullptr && PyDict_Check(field) && depth < kMostParents; ++depth) {
      if (PyObject* type = resolve(PyDict_GetItemString(field, "/FT"))) return type;
      field = resolve(PyDict_GetItemString(field, "/Parent"));
    }
    return nullptr;
  };
  const auto is_signature_field = [&](PyObject* field) {
    PyObject* type = field_type(field);
    return type != nullptr && PyUnicode_Check(type) && PyUnicode_CompareWithASCIIString(type, "/Sig") == 0;
  };

  // The signature dictionaries removed, by identity (objects and direct dictionaries alike stay
  // alive in the writer meanwhile).
  std::set<PyObject*> signatures;
  Unsigned result;
  py::str value_key("/V");
  const auto visit = [&](PyObject* container) {
    if (!PyDict_Check(container) || PyDict_GetItem(container, value_key.ptr()) == nullptr) return;
    if (!is_signature_field(container)) return;
    PyObject* signature = resolve(PyDict_GetItem(container, value_key.ptr()));
    if (signature != nullptr && PyDict_Check(signature)) signatures.insert(signature);
    if (PyDict_DelItem(container, value_key.ptr()) != 0) throw py::error_already_set();
    result.removed = true;
  };
  for (Py_ssize_t i = 0; i < count; ++i) {
    walk.run(PyList_GET_ITEM(objects.ptr(), i), visit, [](PyObject*) {});
  }

  py::object catalog = writer.attr("root_object");
  py::object permissions = entry(catalog, "/Perms");
  if (py::isinstance<py::dict>(permissions)) {
    for (py::handle signature : permissions.attr("values")()) {
      PyObject* resolved = resolve(signature.ptr());
      if (resolved != nullptr && PyDict_Check(resolved)) signatures.insert(resolved);
    }
  }
  for (const char* key : {"/Perms", "/DSS"}) {
    if (catalog.contains(key)) {
      catalog.attr("pop")(key);
      result.removed = true;
    }
  }
  result.signatures = signatures.size();
  if (!result.removed) return result;

  py::object form = entry(catalog, "/AcroForm");
  if (!py::isinstance<py::dict>(form)) return result;
  py::object flags = entry(form, "/SigFlags");
  if (!py::isinstance<py::int_>(flags)) return result;
  py::module_ generic = py::module_::import("pypdf.generic");
  form[generic.attr("NameObject")("/SigFlags")] =
      generic.attr("NumberObject")(flags.cast<long>() & ~(kSignaturesExist | kAppendOnly));
  return result;
}

}  // namespace pdfbridge
