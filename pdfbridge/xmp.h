// The catalog's XMP packet: reading it from a writer, pypdf's hardened reader of it, and giving
// a writer a new one.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>

#include "pdfbridge/document.h"

namespace pdfbridge {

namespace py = pybind11;

// Returns the data of the XMP metadata stream of the writer's catalog, decoded (bytes), or
// None when it has none or its data cannot be decoded.
py::object catalog_xmp(const Writer& writer);

// Gives the writer's catalog a new XMP metadata stream (/Type /Metadata /Subtype /XML, not
// compressed) holding `packet`, in place of any it had.
void set_catalog_xmp(Writer& writer, const std::string& packet);

// Returns pypdf's limit on the length of an XMP packet, in bytes.
size_t xmp_maximum_input_length();

// Returns the XML document (xml.dom.minidom) of the XMP packet `text` (a str), parsed by pypdf's
// XMP reader within pypdf's limits on nesting depth and element count. Returns None, and is not
// an error, for a packet that has a document type declaration, declares any entity, goes past a
// limit or is not well-formed XML: such a packet declares nothing. No external entity, DTD or
// file is ever read.
py::object parse_xmp(py::handle text);

}  // namespace pdfbridge
