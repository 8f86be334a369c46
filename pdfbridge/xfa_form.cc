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

// The text that `removed` (what a rewrite of `xml` made of it) lacks, when it is one run of
// bytes: what the generator's removal takes away.
std::string_view lacking(std::string_view xml, std::string_view removed) {
  if (removed.size() >= xml.size()) return {};
  size_t first = 0;
  while (first < removed.size() && xml[first] == removed[first]) ++first;
  const size_t length = xml.size() - removed.size();
  if (xml.substr(first + length) != removed.substr(first)) return {};
  return xml.substr(first, length);
}

// Tells the program that wrote the XFA form `xml`, when its prolog names one: what `without`,
// the form without its generator, lacks.
void tell_generator(std::string_view xml, const std::optional<std::string>& without, const Teller& teller) {
  if (!without) return;
  // The parameter, with the white space on one side of it: `generator="…"`.
  const std::string_view parameter = lacking(xml, *without);
  const size_t open = parameter.find_first_of("\"'");
  if (open == std::string_view::npos) return;
  const size_t close = parameter.find(parameter[open], open + 1);
  if (close == std::string_view::npos) return;
  teller.findings().tell({plain::Rule::kXfa, "form"}, "generator", parameter.substr(open + 1, close - open - 1));
}

// Tells the properties of the XMP packet of the XFA form `xml` held as one stream, where it has
// one, found as the packet's removal finds it.
void tell_packet(std::string_view xml, const Stripping& stripping, const Teller& teller) {
  if (!stripping.xfa_packets) return;
  for (const std::string_view packet : stripping.xfa_packets(xml)) teller.xmp({plain::Rule::kXfa, "form"}, packet);
}

// Rewrites the XFA stream `xfa` (XML) with `rewrite`, when it is a stream whose data decodes;
// one whose XML cannot be decoded, or no rewrite, leaves it as it is. Returns whether it was
// rewritten; what the program that wrote it was is told first, from what the rewrite made where
// it removes only the generator (`generator_only`), otherwise from the generator's removal alone.
bool rewrite_xfa_stream(const Objects& objects, Value xfa, const XfaRewrite& rewrite, const Stripping& stripping,
                        const Teller& teller, bool generator_only) {
  if (!rewrite || !objects.types().is_stream(xfa)) return false;
  const py::handle stream = xfa.handle();
  py::object xml;
  try {
    pypdf_private::hold_stream_data(stream);
    xml = stream.attr("get_data")();
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_Exception)) throw;
    return false;
  }
  const Value data(xml);
  if (!data.is_bytes()) return false;
  const std::optional<std::string> replaced = rewrite(data.bytes());
  if (!replaced) return false;
  if (teller.findings().with_values()) {
    if (generator_only) {
      tell_generator(data.bytes(), replaced, teller);
    } else {
      if (stripping.rewrite_xfa_prolog) tell_generator(data.bytes(), stripping.rewrite_xfa_prolog(data.bytes()), teller);
      tell_packet(data.bytes(), stripping, teller);
    }
  }
  replace_stream_data(stream, *replaced);
  return true;
}

}  // namespace

bool strip_xfa(const Objects& objects, Value xfa, const Stripping& stripping, const Teller& teller) {
  const plain::Place place{plain::Rule::kXfa, "form"};
  if (!xfa.is_array()) {
    if (rewrite_xfa_stream(objects, xfa, stripping.rewrite_xfa, stripping, teller, false)) {
      teller.findings().found(place, "form");
    }
    return false;
  }
  const Array packets = xfa.array();
  bool removed = false;
  bool rewritten = false;
  for (Py_ssize_t i = 0; i + 1 < packets.size();) {
    const std::optional<std::string> name = objects.resolve(packets[i]).text();
    if (name == stripping.xfa_packet) {
      if (const Value packet = objects.resolve(packets[i + 1]); objects.types().is_stream(packet)) {
        teller.xmp_stream(place, packet);
      }
      packets.erase(i, i + 2);
      removed = true;
      continue;
    }
    if (name == stripping.xfa_prolog_packet) {
      rewritten = rewrite_xfa_stream(objects, objects.resolve(packets[i + 1]), stripping.rewrite_xfa_prolog, stripping,
                                     teller, true) ||
                  rewritten;
    }
    i += 2;
  }
  if (removed || rewritten) teller.findings().found(place, "form");
  return removed;
}

}  // namespace pdfbridge
