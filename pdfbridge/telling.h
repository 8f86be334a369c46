// The telling values of what a pass removes, read from a writer's objects into plain::Findings
// before they go: the strings a removed value holds, an XMP packet's properties, where an object
// stands in the document.
#pragma once

#include <pybind11/pybind11.h>

#include <set>
#include <string>
#include <string_view>

#include "pdfbridge/view.h"
#include "plain/findings.h"

namespace pdfbridge {

namespace py = pybind11;

// Tells what `findings` keeps of values from the values of a writer's objects, within bounds.
class Teller {
 public:
  // `objects` and `findings` outlive the teller.
  Teller(const Objects& objects, plain::Findings& findings) : objects_(objects), findings_(findings) {}

  plain::Findings& findings() const { return findings_; }

  // The kind of object `container` is, for a summary: "catalog" (when it is `catalog`), "page",
  // "image", "form", "font", "annotation", "file reference" or "object".
  std::string holder(Value container, Value catalog) const;

  // `place` was found in `container` (see holder) and held `value`: counts it, and tells the
  // strings `value` holds (see strings) and, where `value` is a stream holding an XMP packet,
  // its properties (see xmp).
  void removed(const plain::Place& place, Value container, Value catalog, Value value);

  // Tells every text and byte string that `value` holds, references followed, under the name of
  // the entry that holds it (without its slash; an array's strings under its entry's name,
  // `label` at the top), byte strings that are not text as hexadecimal. Names, numbers and
  // streams' data are not told; the keys of a /PieceInfo dictionary are, as "application".
  // With `as_hexadecimal` (identifiers), every string is told as the hexadecimal of its bytes.
  // Reads at most kMostValuesRead values, kMostDepth deep.
  void strings(const plain::Place& place, Value value, std::string_view label, bool as_hexadecimal = false) const;

  // Tells the properties of the XMP packet `packet` (its bytes): each element's text and each
  // attribute's value under its local name, an rdf:li's under its property's, and the number of
  // entries of an xmpMM:History as "history entries". A packet that is not text, or that pypdf's
  // hardened reader refuses, tells nothing.
  void xmp(const plain::Place& place, std::string_view packet) const;

  // Tells the XMP packet held by the stream `stream`, decoded; nothing for data that cannot be
  // decoded.
  void xmp_stream(const plain::Place& place, Value stream) const;

  // XMP packets are decoded and told while, all together, they held at most kMostXmpBytes;
  // those past it are found but not told (a small file of compressed packets could otherwise
  // decode gigabytes, each packet's data kept by its stream).
  static constexpr size_t kMostXmpBytes = size_t{4} << 20;
  static constexpr size_t kMostValuesRead = 4096;
  static constexpr int kMostDepth = 8;

 private:
  // Whether `value` is not a reference to an object already told at `place`; notes it as told.
  // An object that many others share (one /PieceInfo or XMP packet for every page) is read once
  // a place, not once a holder.
  bool first_time(const plain::Place& place, Value value) const;

  const Objects& objects_;
  plain::Findings& findings_;
  // The objects told at each place, by number: numbers stay while the passes change objects.
  mutable std::set<std::pair<plain::Place, long>> told_;
  // The bytes of the XMP packets decoded or told so far.
  mutable size_t xmp_bytes_ = 0;
};

}  // namespace pdfbridge
