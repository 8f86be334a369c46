#include "pdfbridge/xfa_form.h"

#include <optional>
#include <string>
#include <string_view>

#include "pdfbridge/pypdf_private.h"

namespace pdfbridge {

namespace py = pybind11;

namespace {

// Stores `data` as the stream's data, compressed with /FlateDecode alone when the stream had a
// filter (what parameters the old one had no longer apply).
void replace_stream_data(py::handle stream, const std::string& data) {
  if (stream.attr("get")("/Filter").is_none()) {
    pypdf_private::replace_stream_data(stream, py::bytes(data));
    return;
  }
  py::object name = py::module_::import("pypdf.generic").attr("NameObject");
  pypdf_private::replace_stream_data(
      stream, py::module_::import("pypdf").attr("filters").attr("FlateDecode").attr("encode")(py::bytes(data)));
  stream[name("/Filter")] = name("/FlateDecode");
  stream.attr("pop")("/DecodeParms", py::none());
}

// Rewrites the XFA stream `xfa` (XML) with `rewrite`, when it is a stream whose data decodes;
// one whose XML cannot be decoded, or no rewrite, leaves it as it is.
void rewrite_xfa_stream(const Objects& objects, Value xfa, const XfaRewrite& rewrite) {
  if (!rewrite || !objects.types().is_stream(xfa)) return;
  const py::handle stream = xfa.handle();
  py::object xml;
  try {
    pypdf_private::hold_stream_data(stream);
    xml = stream.attr("get_data")();
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_Exception)) throw;
    return;
  }
  const Value data(xml);
  if (!data.is_bytes()) return;
  const std::optional<std::string> replaced = rewrite(data.bytes());
  if (replaced) replace_stream_data(stream, *replaced);
}

}  // namespace

bool strip_xfa(const Objects& objects, Value xfa, const Stripping& stripping) {
  if (!xfa.is_array()) {
    rewrite_xfa_stream(objects, xfa, stripping.rewrite_xfa);
    return false;
  }
  const Array packets = xfa.array();
  bool removed = false;
  for (Py_ssize_t i = 0; i + 1 < packets.size();) {
    const std::optional<std::string> name = objects.resolve(packets[i]).text();
    if (name == stripping.xfa_packet) {
      packets.erase(i, i + 2);
      removed = true;
      continue;
    }
    if (name == stripping.xfa_prolog_packet) {
      rewrite_xfa_stream(objects, objects.resolve(packets[i + 1]), stripping.rewrite_xfa_prolog);
    }
    i += 2;
  }
  return removed;
}

}  // namespace pdfbridge
