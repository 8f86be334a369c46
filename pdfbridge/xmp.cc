#include "pdfbridge/xmp.h"

#include "pdfbridge/pypdf_private.h"

namespace pdfbridge {

py::object catalog_xmp(const Writer& copy) {
  const py::handle writer = copy.object();
  py::object metadata = writer.attr("root_object").attr("get")("/Metadata");
  if (metadata.is_none()) return metadata;
  metadata = metadata.attr("get_object")();
  if (!py::isinstance(metadata, py::module_::import("pypdf.generic").attr("StreamObject"))) return py::none();
  try {
    pypdf_private::hold_stream_data(metadata);
    return metadata.attr("get_data")();
  } catch (py::error_already_set& e) {
    // Data that cannot be decoded (an unknown filter, damaged compression) declares nothing.
    if (!e.matches(PyExc_Exception)) throw;
    return py::none();
  }
}

void set_catalog_xmp(Writer& copy, const std::string& packet) {
  const py::handle writer = copy.object();
  py::module_ generic = py::module_::import("pypdf.generic");
  py::object name = generic.attr("NameObject");
  py::object stream = generic.attr("DecodedStreamObject")();
  stream[name("/Type")] = name("/Metadata");
  stream[name("/Subtype")] = name("/XML");
  stream.attr("set_data")(py::bytes(packet));
  writer.attr("root_object")[name("/Metadata")] = pypdf_private::add_object(writer, stream);
}

size_t xmp_maximum_input_length() {
  return py::module_::import("pypdf").attr("get_configuration")().attr("xmp_maximum_input_length").cast<size_t>();
}

py::object parse_xmp(py::handle text) {
  // pypdf's builder refuses every entity declaration (the nested and quadratic expansions that
  // exhaust expat's stack or memory) and counts elements and depth as they open; a document
  // type declaration, which no XMP packet has, is refused too.
  py::object builder = pypdf_private::xmp_builder();
  builder.attr("getParser")().attr("StartDoctypeDeclHandler") =
      py::cpp_function([](const py::args&) {
        throw py::value_error("XMP packet with a document type declaration");
      });
  try {
    return builder.attr("parseString")(text);
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_Exception)) throw;
    return py::none();
  }
}

}  // namespace pdfbridge
