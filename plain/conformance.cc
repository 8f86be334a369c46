#include "plain/conformance.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "plain/xmp_text.h"

namespace plain {

namespace {

constexpr std::string_view kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kPdfaId = "http://www.aiim.org/pdfa/ns/id/";
constexpr std::string_view kPdfuaId = "http://www.aiim.org/pdfua/ns/id/";

// A property of an identification schema, with its XMP value type.
struct PropertyType {
  std::string_view name;
  std::string_view value_type;
  std::string_view description;
};

// A schema whose properties identify what a document conforms to. `ns` is the namespace, or,
// with `family`, the start of the namespaces of a family (an invoice's, one per version).
struct Schema {
  std::string_view ns;
  bool family;
  std::string_view prefix;
  std::string_view title;
  std::vector<PropertyType> properties;
};

// The identification schemas: PDF/A's and PDF/UA's own, and those of the electronic invoices
// (Factur-X and Order-X, ZUGFeRD 2, ZUGFeRD 1) that name the invoice attached to the document.
const std::vector<Schema>& identification_schemas() {
  static const std::vector<PropertyType> invoice = {
      {"DocumentFileName", "Text", "The name of the embedded XML document"},
      {"DocumentType", "Text", "The type of the hybrid document in capital letters"},
      {"Version", "Text", "The actual version of the standard applying to the embedded XML document"},
      {"ConformanceLevel", "Text", "The conformance level of the embedded XML document"},
  };
  static const std::vector<Schema> schemas = {
      {kPdfaId, false, "pdfaid", "PDF/A identification schema",
       {{"part", "Integer", "Part of ISO 19005"},
        {"amd", "Text", "Amendment of ISO 19005"},
        {"corr", "Text", "Corrigenda of ISO 19005"},
        {"conformance", "Text", "Conformance level of ISO 19005"},
        {"rev", "Integer", "Year of the revision of ISO 19005"}}},
      {kPdfuaId, false, "pdfuaid", "PDF/UA identification schema",
       {{"part", "Integer", "Part of ISO 14289"},
        {"amd", "Text", "Amendment of ISO 14289"},
        {"corr", "Text", "Corrigenda of ISO 14289"},
        {"rev", "Integer", "Year of the revision of ISO 14289"}}},
      {"urn:factur-x:pdfa:CrossIndustryDocument:", true, "fx", "Factur-X PDFA Extension Schema", invoice},
      {"urn:zugferd:pdfa:CrossIndustryDocument:", true, "zf", "ZUGFeRD PDFA Extension Schema", invoice},
      {"urn:ferd:pdfa:CrossIndustryDocument:", true, "zf", "ZUGFeRD PDFA Extension Schema", invoice},
  };
  return schemas;
}

const Schema* schema_of(std::string_view ns) {
  for (const Schema& schema : identification_schemas()) {
    if (schema.family ? ns.substr(0, schema.ns.size()) == schema.ns : ns == schema.ns) return &schema;
  }
  return nullptr;
}

const PropertyType* property_of(const Schema& schema, std::string_view name) {
  for (const PropertyType& property : schema.properties) {
    if (property.name == name) return &property;
  }
  return nullptr;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Collects the identification properties among a packet's: simple values of the schemas above.
// The first statement of a property counts.
class Collector {
 public:
  void add(const std::string& ns, const std::string& name, const std::string& value) {
    const Schema* schema = schema_of(ns);
    if (schema == nullptr || property_of(*schema, name) == nullptr) return;
    for (const Conformance::Property& seen : properties_) {
      if (seen.ns == ns && seen.name == name) return;
    }
    properties_.push_back({ns, prefix_for(ns, schema->prefix), name, trimmed(value)});
  }

  std::vector<Conformance::Property> take() { return std::move(properties_); }

 private:
  // The schema's usual prefix, numbered when another namespace of the packet has it already.
  std::string prefix_for(const std::string& ns, std::string_view usual) {
    std::string prefix(usual);
    for (int n = 2;; ++n) {
      const auto same = std::find_if(properties_.begin(), properties_.end(),
                                     [&](const Conformance::Property& p) { return p.prefix == prefix; });
      if (same == properties_.end() || same->ns == ns) return prefix;
      prefix = std::string(usual) + std::to_string(n);
    }
  }

  std::vector<Conformance::Property> properties_;
};

// The value of `name` in `properties` (of namespace `ns`); empty when missing.
std::string value_of(const std::vector<Conformance::Property>& properties, std::string_view ns,
                     std::string_view name) {
  for (const Conformance::Property& property : properties) {
    if (property.ns == ns && property.name == name) return property.value;
  }
  return "";
}

// The XMP twins of PDF/A-1 for document information entries: entry, property, and the kind of
// value (a simple text, a language alternative, an ordered list).
struct Twin {
  std::string_view key;
  std::string_view ns;
  std::string_view prefix;
  std::string_view name;
  std::string_view kind;
};

constexpr std::string_view kDc = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view kPdf = "http://ns.adobe.com/pdf/1.3/";
constexpr std::string_view kXmp = "http://ns.adobe.com/xap/1.0/";

const Twin kTwins[] = {
    {"/Title", kDc, "dc", "title", "Alt"},        {"/Author", kDc, "dc", "creator", "Seq"},
    {"/Subject", kDc, "dc", "description", "Alt"}, {"/Keywords", kPdf, "pdf", "Keywords", ""},
    {"/Producer", kPdf, "pdf", "Producer", ""},     {"/Creator", kXmp, "xmp", "CreatorTool", ""},
};

// One rdf:Description of the packet: its namespace and prefix, and its properties as XML.
struct Description {
  std::string ns;
  std::string prefix;
  std::string body;
};

void add_property(std::vector<Description>& descriptions, std::string_view ns, std::string_view prefix,
                  const std::string& xml) {
  auto found = std::find_if(descriptions.begin(), descriptions.end(),
                            [&](const Description& d) { return d.ns == ns; });
  if (found == descriptions.end()) {
    descriptions.push_back({std::string(ns), std::string(prefix), ""});
    found = descriptions.end() - 1;
  }
  found->body += "   " + xml + "\n";
}

std::string simple(std::string_view prefix, std::string_view name, std::string_view value) {
  const std::string tag = std::string(prefix) + ":" + std::string(name);
  return "<" + tag + ">" + xml_escaped(value) + "</" + tag + ">";
}

// The twin's statement of `value`; a title of a PDF/UA copy also has an item of no language.
std::string twin_xml(const Twin& twin, const std::string& value, bool pdfua) {
  if (twin.kind.empty()) return simple(twin.prefix, twin.name, value);
  const std::string tag = std::string(twin.prefix) + ":" + std::string(twin.name);
  const std::string list = "rdf:" + std::string(twin.kind);
  const std::string item = twin.kind == "Alt" ? "<rdf:li xml:lang=\"x-default\">" : "<rdf:li>";
  const std::string more = twin.name == "title" && pdfua ? "<rdf:li xml:lang=\"zxx\"></rdf:li>" : "";
  return "<" + tag + "><" + list + ">" + item + xml_escaped(value) + "</rdf:li>" + more + "</" + list + "></" + tag + ">";
}

// The declaration of `schema` (with the namespace and prefix the packet uses) for its
// properties among `used`, as PDF/A's extension schemas describe it.
std::string extension_schema(const Schema& schema, const std::string& ns, const std::string& prefix,
                             const std::vector<std::string>& used) {
  std::string out =
      "     <rdf:li rdf:parseType=\"Resource\">\n"
      "      <pdfaSchema:schema>" + xml_escaped(schema.title) + "</pdfaSchema:schema>\n"
      "      <pdfaSchema:namespaceURI>" + xml_escaped(ns) + "</pdfaSchema:namespaceURI>\n"
      "      <pdfaSchema:prefix>" + xml_escaped(prefix) + "</pdfaSchema:prefix>\n"
      "      <pdfaSchema:property>\n       <rdf:Seq>\n";
  for (const PropertyType& property : schema.properties) {
    if (std::find(used.begin(), used.end(), property.name) == used.end()) continue;
    out += "        <rdf:li rdf:parseType=\"Resource\">\n"
           "         <pdfaProperty:name>" + std::string(property.name) + "</pdfaProperty:name>\n"
           "         <pdfaProperty:valueType>" + std::string(property.value_type) + "</pdfaProperty:valueType>\n"
           "         <pdfaProperty:category>" + (schema.ns == kPdfuaId ? "internal" : "external") +
           "</pdfaProperty:category>\n"
           "         <pdfaProperty:description>" + std::string(property.description) +
           "</pdfaProperty:description>\n"
           "        </rdf:li>\n";
  }
  return out + "       </rdf:Seq>\n      </pdfaSchema:property>\n     </rdf:li>\n";
}

// The length of `text` (UTF-8) in characters.
size_t characters(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xc0) != 0x80; }));
}

// Whether `value` is what the property `name` of `schema` may hold, as far as a copy keeps it:
// PDF/A's part among those a copy can claim (1 to 3) and its level A, B or U, PDF/UA's part 1
// or 2, a year of revision in digits, and every other property a short text without control
// characters.
bool valid_value(const Schema& schema, std::string_view name, std::string_view value) {
  if (schema.ns == kPdfaId && name == "part") return value == "1" || value == "2" || value == "3";
  if (schema.ns == kPdfaId && name == "conformance") return value == "A" || value == "B" || value == "U";
  if (schema.ns == kPdfuaId && name == "part") return value == "1" || value == "2";
  if (characters(value) > 64) return false;
  if (name == "rev") {
    return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
  }
  return std::none_of(value.begin(), value.end(), [](char c) { return c >= 0 && c < ' '; });
}

}  // namespace

Conformance conformance_of(const std::vector<XmpProperty>& stated) {
  Conformance conformance;
  Collector collector;
  for (const XmpProperty& property : stated) collector.add(property.ns, property.name, property.value);

  // A declaration with a value its schema does not allow is void, all of it.
  std::vector<Conformance::Property> found = collector.take();
  std::set<std::string> void_namespaces;
  for (const Conformance::Property& property : found) {
    if (!valid_value(*schema_of(property.ns), property.name, property.value)) void_namespaces.insert(property.ns);
  }
  std::erase_if(found, [&](const Conformance::Property& p) { return void_namespaces.count(p.ns) != 0; });

  const std::string part = value_of(found, kPdfaId, "part");
  const bool pdfa = !part.empty();
  conformance.pdfa_part = pdfa ? part[0] - '0' : 0;
  conformance.pdfua = !value_of(found, kPdfuaId, "part").empty();
  for (Conformance::Property& property : found) {
    if (property.ns == kPdfaId && !pdfa) continue;
    if (property.ns == kPdfuaId && !conformance.pdfua) continue;
    conformance.identification.push_back(std::move(property));
  }
  return conformance;
}

bool removes_entry(const Conformance& conformance, const std::string& key) {
  return conformance.pdfa_part == 1 && (key == "/CreationDate" || key == "/ModDate");
}

std::optional<std::string> conformance_packet(const Conformance& conformance,
                                              const std::vector<std::pair<std::string, std::string>>& info) {
  if (conformance.identification.empty()) return std::nullopt;

  std::vector<Description> descriptions;
  for (const Conformance::Property& property : conformance.identification) {
    add_property(descriptions, property.ns, property.prefix, simple(property.prefix, property.name, property.value));
  }

  // PDF/A-1: each entry's twin, with the entry's value. PDF/UA: a title, of no language when
  // it is empty, as the title of a copy is.
  bool titled = false;
  for (const Twin& twin : kTwins) {
    if (conformance.pdfa_part != 1) break;
    const auto entry = std::find_if(info.begin(), info.end(), [&](const auto& e) { return e.first == twin.key; });
    if (entry == info.end()) continue;
    const std::string xml = twin_xml(twin, entry->second, conformance.pdfua);
    titled = titled || twin.name == "title";
    add_property(descriptions, twin.ns, twin.prefix, xml);
  }
  if (conformance.pdfua && !titled) {
    add_property(descriptions, kDc, "dc",
                 "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\"></rdf:li>"
                 "<rdf:li xml:lang=\"zxx\"></rdf:li></rdf:Alt></dc:title>");
  }

  // PDF/A parts 1 to 3 accept only the schemas they define unless the packet declares the
  // others.
  std::string extensions;
  for (const Description& description : descriptions) {
    const Schema* schema = schema_of(description.ns);
    if (conformance.pdfa_part == 0 || schema == nullptr || schema->ns == kPdfaId) continue;
    std::vector<std::string> used;
    for (const Conformance::Property& property : conformance.identification) {
      if (property.ns == description.ns) used.push_back(property.name);
    }
    extensions += extension_schema(*schema, description.ns, description.prefix, used);
  }

  std::string packet =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      " <rdf:RDF xmlns:rdf=\"" + std::string(kRdf) + "\">\n";
  for (const Description& description : descriptions) {
    packet += "  <rdf:Description rdf:about=\"\" xmlns:" + description.prefix + "=\"" + xml_escaped(description.ns) +
              "\">\n" + description.body + "  </rdf:Description>\n";
  }
  if (!extensions.empty()) {
    packet +=
        "  <rdf:Description rdf:about=\"\" xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\"\n"
        "    xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\"\n"
        "    xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">\n"
        "   <pdfaExtension:schemas>\n    <rdf:Bag>\n" + extensions +
        "    </rdf:Bag>\n   </pdfaExtension:schemas>\n  </rdf:Description>\n";
  }
  return packet + " </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

}  // namespace plain
