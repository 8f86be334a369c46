// The XMP packet of a document read for what it states of its conformance: its bytes decoded
// strictly, parsed by pypdf's hardened reader, and its descriptions' simple properties given to
// conformance_of.
#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "plain/conformance.h"

namespace docinfo {

namespace py = pybind11;

// Returns the simple properties that the XMP packet `xmp` (bytes, or None when the catalog has
// none) states, in its order: the attributes of each rdf:Description at the top of rdf:RDF and
// its elements that hold no element, with their text. The bytes are decoded strictly (see
// xmp_text) and parsed by pypdf's hardened reader (see pdfbridge::parse_xmp). A packet that
// cannot be read safely states nothing: longer than pypdf's limit, not text in its encoding,
// with a document type or entity declaration, past the limits on depth and elements, not XML.
std::vector<plain::XmpProperty> stated_properties(py::handle xmp);

// What the XMP packet `xmp` declares (conformance_of its stated_properties).
plain::Conformance declared_conformance(py::handle xmp);

}  // namespace docinfo
