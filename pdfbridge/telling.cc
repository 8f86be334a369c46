#include "pdfbridge/telling.h"

#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pdfbridge/pypdf_private.h"
#include "pdfbridge/xmp.h"
#include "plain/xmp_text.h"

namespace pdfbridge {

namespace {

constexpr const char* kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char* kXmlns = "http://www.w3.org/2000/xmlns/";
constexpr const char* kXml = "http://www.w3.org/XML/1998/namespace";
constexpr const char* kMediaManagement = "http://ns.adobe.com/xap/1.0/mm/";
// The namespaces of PDF/A's extension schemas, which describe other properties' schemas, not
// the document.
constexpr std::string_view kExtensionSchemas = "http://www.aiim.org/pdfa/ns/";
// DOM node types (xml.dom.Node).
constexpr int kElement = 1;
constexpr int kText = 3;
constexpr int kCdata = 4;

std::string hexadecimal(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const char byte : bytes) {
    text += kDigits[static_cast<unsigned char>(byte) >> 4];
    text += kDigits[static_cast<unsigned char>(byte) & 0xF];
  }
  return text;
}

// Whether the bytes of a string that pypdf read as text are rather binary (an identifier): they
// are not UTF-16 (no byte-order mark) and hold a control byte other than white space.
bool binary(std::string_view bytes) {
  if (bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE")) return false;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F) return true;
  }
  return false;
}

// The text of a DOM attribute or node property, "" for None.
std::string dom_text(py::handle node, const char* property) {
  py::object value = node.attr(property);
  return value.is_none() ? std::string() : value.cast<std::string>();
}

// Text with the white space at either end taken away.
std::string trimmed(const std::string& text) {
  const char* blank = " \t\r\n";
  const size_t first = text.find_first_not_of(blank);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

}  // namespace

std::string Teller::holder(Value container, Value catalog) const {
  if (container.identity() == catalog.identity()) return "catalog";
  if (!container.is_dictionary()) return "object";
  const Dictionary dictionary = container.dictionary();
  if (objects_.holds(dictionary, "/Type", "/Page")) return "page";
  if (objects_.types().is_stream(container)) {
    if (objects_.holds(dictionary, "/Subtype", "/Image")) return "image";
    if (objects_.holds(dictionary, "/Subtype", "/Form")) return "form";
  }
  if (objects_.holds(dictionary, "/Type", "/Font") || objects_.holds(dictionary, "/Type", "/FontDescriptor")) {
    return "font";
  }
  if (dictionary.has("/Rect") && dictionary.has("/Subtype")) return "annotation";
  if (dictionary.has("/EF") || objects_.holds(dictionary, "/Type", "/Filespec")) return "file reference";
  return "object";
}

bool Teller::first_time(const plain::Place& place, Value value) const {
  if (!objects_.types().is_reference(value)) return true;
  return told_.emplace(place, Types::number(value)).second;
}

void Teller::removed(const plain::Place& place, Value container, Value catalog, Value value) {
  findings_.found(place, holder(container, catalog));
  if (!findings_.with_values()) return;
  const Value resolved = objects_.resolve(value);
  if (objects_.types().is_stream(resolved) && objects_.holds(resolved.dictionary(), "/Subtype", "/XML")) {
    if (first_time(place, value)) xmp_stream(place, resolved);
    return;
  }
  std::string label = place.entry;
  if (!label.empty() && label.front() == '/') label.erase(0, 1);
  strings(place, value, label, place.rule == plain::Rule::kEmbeddedFile || place.rule == plain::Rule::kContentSet);
}

void Teller::strings(const plain::Place& place, Value value, std::string_view label, bool as_hexadecimal) const {
  if (!findings_.with_values()) return;
  // Borrowed: the values read are the writer's, which nothing changes while they are told.
  std::vector<std::pair<Value, std::pair<std::string, int>>> pending = {{value, {std::string(label), 0}}};
  size_t read = 0;
  std::unordered_set<const void*> seen;
  while (!pending.empty() && read < kMostValuesRead) {
    const auto [at, where] = std::move(pending.back());
    pending.pop_back();
    ++read;
    const std::string name = where.first;
    const int depth = where.second;
    if (!first_time(place, at)) continue;
    const Value resolved = objects_.resolve(at);
    if (!resolved || objects_.types().is_name(resolved)) continue;
    if (resolved.is_text() || resolved.is_bytes()) {
      if (resolved.is_text() && py::hasattr(resolved.handle(), "original_bytes")) {
        const auto original = resolved.handle().attr("original_bytes").cast<std::string>();
        if (as_hexadecimal || binary(original)) {
          findings_.tell(place, name, hexadecimal(original));
          continue;
        }
      }
      const std::string text = *resolved.text();
      findings_.tell(place, name, resolved.is_bytes() || as_hexadecimal ? hexadecimal(text) : text);
      continue;
    }
    if (depth == kMostDepth || !(resolved.is_dictionary() || resolved.is_array())) continue;
    // A container reached twice (a loop, or shared) is told once.
    if (!seen.insert(resolved.identity()).second) continue;
    if (resolved.is_array()) {
      const Array array = resolved.array();
      for (Py_ssize_t i = array.size(); i-- > 0;) pending.push_back({array[i], {name, depth + 1}});
      continue;
    }
    const bool piece_info = name == "PieceInfo";
    std::vector<std::pair<Value, std::pair<std::string, int>>> entries;
    resolved.dictionary().for_each([&](Value key, Value entry) {
      std::string key_name = key.text().value_or("");
      if (!key_name.empty() && key_name.front() == '/') key_name.erase(0, 1);
      if (piece_info) findings_.tell(place, "application", key_name);
      entries.push_back({entry, {key_name, depth + 1}});
    });
    for (size_t i = entries.size(); i-- > 0;) pending.push_back(std::move(entries[i]));
  }
}

void Teller::xmp_stream(const plain::Place& place, Value stream) const {
  if (!findings_.with_values() || xmp_bytes_ >= kMostXmpBytes) return;
  py::object data;
  try {
    pypdf_private::hold_stream_data(stream.handle());
    data = stream.handle().attr("get_data")();
  } catch (py::error_already_set& e) {
    // Data that cannot be decoded tells nothing.
    if (!e.matches(PyExc_Exception)) throw;
    return;
  }
  if (!py::isinstance<py::bytes>(data)) return;
  xmp(place, std::string_view(PyBytes_AS_STRING(data.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(data.ptr()))));
}

void Teller::xmp(const plain::Place& place, std::string_view packet) const {
  if (!findings_.with_values() || xmp_bytes_ >= kMostXmpBytes) return;
  // Counted whatever it holds: its decoding, or reading, is what costs.
  xmp_bytes_ += packet.size();
  if (packet.size() > xmp_maximum_input_length()) return;
  // A stray byte does not hide the values that readers of the packet show.
  const py::object document = parse_xmp(py::str(plain::xmp_text_replacing(packet)));
  if (document.is_none()) return;
  // The DOM's nodes refer to each other, and the cyclic collector is off: unlinked when told,
  // so that each packet's tree goes at once rather than at the end of the run.
  struct Unlinked {
    py::handle document;
    ~Unlinked() {
      try {
        document.attr("unlink")();
      } catch (py::error_already_set&) {
      }
    }
  } unlinked{document};
  // Each element with the name of the property it belongs to: its own, or, inside RDF's
  // containers and descriptions, the nearest property's around it.
  std::vector<std::pair<py::object, std::string>> pending = {{document.attr("documentElement"), ""}};
  while (!pending.empty()) {
    auto [element, around] = std::move(pending.back());
    pending.pop_back();
    const std::string space = dom_text(element, "namespaceURI");
    if (std::string_view(space).starts_with(kExtensionSchemas)) continue;
    const bool rdf = space == kRdf;
    const std::string local = dom_text(element, "localName");
    const std::string property = rdf || local == "xmpmeta" ? around : local;
    if (!rdf && local == "History" && space == kMediaManagement) {
      size_t entries = 0;
      for (py::handle list : element.attr("getElementsByTagNameNS")(kRdf, "li")) {
        if (dom_text(list.attr("parentNode").attr("parentNode"), "localName") == "History") ++entries;
      }
      findings_.tell(place, "history entries", std::to_string(entries));
    }
    py::object attributes = element.attr("attributes");
    const size_t count = attributes.is_none() ? 0 : attributes.attr("length").cast<size_t>();
    for (size_t i = 0; i < count; ++i) {
      py::object attribute = attributes.attr("item")(i);
      const std::string space = dom_text(attribute, "namespaceURI");
      if (space == kXmlns || space == kXml || space == kRdf || space.empty()) continue;
      findings_.tell(place, dom_text(attribute, "localName"), trimmed(dom_text(attribute, "value")));
    }
    std::string own;
    std::vector<py::object> children;
    for (py::handle child : element.attr("childNodes")) {
      const int type = child.attr("nodeType").cast<int>();
      if (type == kText || type == kCdata) own += dom_text(child, "data");
      if (type == kElement) children.push_back(py::reinterpret_borrow<py::object>(child));
    }
    if (!property.empty()) findings_.tell(place, property, trimmed(own));
    for (size_t i = children.size(); i-- > 0;) pending.emplace_back(std::move(children[i]), property);
  }
}

}  // namespace pdfbridge
