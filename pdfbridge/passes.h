// The passes over a writer's objects that take out what only describes the document: the
// describing entries, the JPEG images' and XFA forms' describing parts, the old file identifier,
// and whatever is left unreferenced.
#pragma once

#include <pybind11/pybind11.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdfbridge {

namespace py = pybind11;

// Takes the encoded bytes of a JPEG image and returns its replacement, or nullopt to keep it.
using JpegRewrite = std::function<std::optional<std::string>(std::string_view jpeg)>;

// Takes the XML of an XFA form held as one stream and returns its replacement, or nullopt to
// keep it.
using XfaRewrite = std::function<std::optional<std::string>(std::string_view xml)>;

// What strip() removes from the copy's objects besides the document information itself.
struct Stripping {
  // Entries removed from every dictionary (stream dictionaries, and dictionaries held directly
  // inside other objects, included) but the document information dictionary.
  std::vector<std::string> entries;
  // Entries removed from the usage dictionary (/Usage) of every optional content group.
  std::vector<std::string> usage_entries;
  // The packet removed, name and stream, from an XFA form held as an /XFA array of packet names
  // and streams; the other packets keep their order and their bytes.
  std::string xfa_packet;
  // Given the decoded XML of an XFA form held as one stream (/XFA a stream); what it returns is
  // stored as the stream's data, compressed again when it was.
  XfaRewrite rewrite_xfa;
  // Given the bytes of every stream whose only filter is /DCTDecode; what it returns is stored
  // as the stream's data (the /Length follows).
  JpegRewrite rewrite_jpeg;
};

// In one pass over the writer's objects, removes what `stripping` names. Returns whether an
// entry or packet was removed: what it referred to may now be unreferenced. An XFA stream whose
// data cannot be decoded is left as it is.
bool strip(py::handle writer, const Stripping& stripping);

// Gives the writer's document a new, random file identifier (both halves), so that nothing in
// it ties the written file to the one it was cloned from.
void renew_file_identifier(py::handle writer);

// Drops every object no longer reachable from the trailer, so that nothing the document
// information or the removed entries held before remains in the output.
void drop_unreferenced(py::handle writer);

}  // namespace pdfbridge
