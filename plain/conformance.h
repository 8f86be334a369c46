// What a document declares it conforms to (PDF/A, PDF/UA, an electronic invoice), from the
// properties its XMP packet states, and the XMP packet that lets its copy keep that claim while
// holding nothing that describes the document. Plain C++: the packet is read in
// docinfo/declared_conformance.h.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plain {

// A simple property that an XMP packet states (see docinfo/declared_conformance.h): its
// namespace, its local name and its text.
struct XmpProperty {
  std::string ns;
  std::string name;
  std::string value;
};

// The identification a copy keeps from its document's catalog XMP.
struct Conformance {
  // One identification property, with the prefix the copy's packet writes it with.
  struct Property {
    std::string ns;
    std::string prefix;
    std::string name;
    std::string value;
  };
  // In the order the document states them: PDF/A (pdfaid), PDF/UA (pdfuaid) and a Factur-X,
  // ZUGFeRD or Order-X invoice's file name, type, version and level.
  std::vector<Property> identification;
  // The part of PDF/A the copy still claims: 1, 2 or 3; 0 for none. A PDF/A-4 claim is not
  // kept: PDF/A-4 forbids the document information dictionary that every copy has.
  int pdfa_part = 0;
  // Whether the copy still claims PDF/UA.
  bool pdfua = false;
};

// Returns what the properties `stated`, in the packet's order, declare: the PDF/A and PDF/UA
// identification and an invoice's identification, each property with its document's own value
// trimmed of white space, the first statement of each counting. Properties of these schemas that
// they do not define declare nothing. A schema's declaration holding a value its type does not
// allow is void, all of it: PDF/A's part other than 1 to 3 or level other than A, B, U, PDF/UA's
// part other than 1 or 2, a revision that is not a year in digits, any other value longer than 64
// characters or holding a control character.
Conformance conformance_of(const std::vector<XmpProperty>& stated);

// Whether the copy's document information loses the entry `key` instead of keeping it emptied:
// the dates of a PDF/A-1 copy, since PDF/A-1 asks for an XMP twin of each entry and an empty
// date has no valid one.
bool removes_entry(const Conformance& conformance, const std::string& key);

// Returns the XMP packet of the copy of a document that declares `conformance`, for the copy's
// document information `info` (name, text value): the identification; the extension-schema
// declarations that PDF/A asks for every schema but its own; for PDF/A-1 the XMP twin of each
// entry of `info` that has one (dc:creator of /Author, and so on), with the same value; for
// PDF/UA a dc:title with an empty default item and an empty item of no language (zxx). Nothing
// else: no dates, identifiers, names or tools. nullopt when nothing is declared.
std::optional<std::string> conformance_packet(const Conformance& conformance,
                                              const std::vector<std::pair<std::string, std::string>>& info);

}  // namespace plain
