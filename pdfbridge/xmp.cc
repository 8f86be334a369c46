#include "pdfbridge/xmp.h"

namespace pdfbridge {

size_t xmp_maximum_input_length() {
  return py::module_::import("pypdf").attr("get_configuration")().attr("xmp_maximum_input_length").cast<size_t>();
}

py::object parse_xmp(py::handle text) {
  // pypdf's builder refuses every entity declaration (the nested and quadratic expansions that
  // exhaust expat's stack or memory) and counts elements and depth as they open; a document
  // type declaration, which no XMP packet has, is refused too.
  py::object builder = py::module_::import("pypdf.xmp").attr("_XmpBuilder")();
  builder.attr("getParser")().attr("StartDoctypeDeclHandler") =
      py::cpp_function([](const py::args&) {
        PyErr_SetString(PyExc_ValueError, "XMP packet with a document type declaration");
        throw py::error_already_set();
      });
  try {
    return builder.attr("parseString")(text);
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_Exception)) throw;
    return py::none();
  }
}

}  // namespace pdfbridge
