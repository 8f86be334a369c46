#include "docinfo/declared_conformance.h"

#include <optional>
#include <string>
#include <string_view>

#include "pdfbridge/xmp.h"
#include "plain/xmp_text.h"

namespace docinfo {

namespace {

constexpr std::string_view kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// The namespace of a DOM node, empty when it has none.
std::string namespace_of(py::handle node) {
  py::object ns = node.attr("namespaceURI");
  return ns.is_none() ? "" : ns.cast<std::string>();
}

constexpr int kElementNode = 1;
constexpr int kTextNode = 3;
constexpr int kCdataNode = 4;

int node_type(py::handle node) {
  return node.attr("nodeType").cast<int>();
}

// The text of an element that holds no element: its text and CDATA sections; nullopt for an
// element that holds elements.
std::optional<std::string> simple_text(py::handle element) {
  std::string text;
  for (py::handle child : element.attr("childNodes")) {
    const int type = node_type(child);
    if (type == kElementNode) return std::nullopt;
    if (type == kTextNode || type == kCdataNode) text += child.attr("data").cast<std::string>();
  }
  return text;
}

}  // namespace

std::vector<plain::XmpProperty> stated_properties(py::handle xmp) {
  std::vector<plain::XmpProperty> stated;
  if (!py::isinstance<py::bytes>(xmp)) return stated;
  const auto packet = py::reinterpret_borrow<py::bytes>(xmp).cast<std::string_view>();
  // Too long, not text in its encoding, or not XML that can be read safely: it states nothing.
  if (packet.size() > pdfbridge::xmp_maximum_input_length()) return stated;
  const std::optional<std::string> text = plain::xmp_text(packet);
  if (!text) return stated;
  py::object document = pdfbridge::parse_xmp(py::str(*text));
  if (document.is_none()) return stated;
  py::list rdfs = document.attr("getElementsByTagNameNS")(std::string(kRdf), "RDF");
  if (rdfs.empty()) return stated;

  for (py::handle description : rdfs[0].attr("childNodes")) {
    if (node_type(description) != kElementNode || namespace_of(description) != kRdf ||
        description.attr("localName").cast<std::string>() != "Description") {
      continue;
    }
    py::object attributes = description.attr("attributes");
    const auto count = attributes.attr("length").cast<size_t>();
    for (size_t i = 0; i < count; ++i) {
      py::object attribute = attributes.attr("item")(i);
      stated.push_back({namespace_of(attribute), attribute.attr("localName").cast<std::string>(),
                        attribute.attr("value").cast<std::string>()});
    }
    for (py::handle element : description.attr("childNodes")) {
      if (node_type(element) != kElementNode) continue;
      const std::optional<std::string> value = simple_text(element);
      if (value) stated.push_back({namespace_of(element), element.attr("localName").cast<std::string>(), *value});
    }
  }
  return stated;
}

plain::Conformance declared_conformance(py::handle xmp) {
  return plain::conformance_of(stated_properties(xmp));
}

}  // namespace docinfo
