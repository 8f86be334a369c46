// Small PDF documents made from a fuzzer's bytes as a graph of objects (dictionaries, arrays,
// references with cycles and shared children, streams with their filters, free entries and an
// incremental update) over the names the clearing's passes look at: always a valid catalog, a
// page tree of 1 to 3 pages each with /Contents, /Resources and /MediaBox, and a trailer /Info,
// written with a correct cross-reference table or stream so that pypdf reads it without repair.
// The bytes are read as a program; fuzz/make_corpus.py writes its seeds in the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// Every text of the trailer's document information (when it is a dictionary of its own,
// object 3) holds this followed by a number: none may be left in the copy.
inline constexpr const char* kInfoMarker = "MkInfo";
// Every text of the object that the incremental update frees holds this: the copy reads that
// object as null, so none may be left in it.
inline constexpr const char* kFreedMarker = "MkFreed";

// The names of a file on each platform in a file reference that names it by /F or /UF hold
// this: none may be left in the copy.
inline constexpr const char* kPathMarker = "MkPath";

// A document made from the bytes, and what its copy must keep.
struct GraphDocument {
  std::string bytes;  // the PDF file
  size_t pages = 0;   // how many pages it has, each with /Contents, /Resources and /MediaBox
};

// Returns the document that `data` describes. Any bytes make a document (missing bytes read as
// zeros); the work is bounded by the size of `data` (at most a few hundred objects' worth).
GraphDocument build_document(const uint8_t* data, size_t size);

}  // namespace fuzzing
