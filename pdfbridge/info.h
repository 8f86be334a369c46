// The document information dictionary of a reader or writer: its entries, setting and removing
// them, and a dictionary that is also another part of the document.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <utility>
#include <vector>

#include "pdfbridge/document.h"

namespace pdfbridge {

namespace py = pybind11;

// A document's information dictionary as pypdf resolves it, or none: what the listing and the
// clearing read entries from. Holds a reference; copies refer to the same dictionary.
class Info {
 public:
  explicit Info(py::object info) : object_(std::move(info)) {}
  // Whether the document has no information dictionary.
  bool absent() const { return object_.is_none(); }
  // The pypdf dictionary (None when absent), for the bridge's own code and the units' checks.
  py::handle object() const { return object_; }

 private:
  py::object object_;
};

// Returns the document information dictionary of a reader or writer, read once: a mapping
// whose keys are name texts beginning with "/", or none when the document has none. Its values
// that are references are resolved when they are read, so a reader's must be read while the
// reader is open.
Info document_info(const Reader& document);
Info document_info(const Writer& document);

// Returns the entry names of `info` in the order pypdf yields them; empty for None.
py::list info_keys(const Info& info);

// Returns the value of the entry `key` of `info`, with indirect references resolved.
py::object info_value(const Info& info, py::handle key);

// Sets the entry `key` of the writer's document information to the text string `text`,
// adding the name, or the dictionary, when missing.
void set_info_entry(Writer& writer, py::handle key, py::handle text);

// Removes the entry `key` from the writer's document information; a missing entry or
// dictionary is not an error.
void remove_info_entry(Writer& writer, py::handle key);

// Returns whether the writer's document information dictionary may be another part of the
// document too: it is the catalog, or it holds more than an information dictionary holds (a
// value that is not text, a byte string, null or /Trapped's name: a page's resources, a page
// tree's kids ...), so that emptying its entries could empty that part. One that holds only
// information is emptied in place, for every object that refers to it.
bool info_holds_more_than_information(const Writer& writer);

// Whether the clearing's passes leave the document information of `reader` as it is wherever
// they reach it: a dictionary whose values, resolved, are all text or byte strings, null or a
// /Trapped name, with no key or value holding NUL (what the misread scan looks for) and none of
// the keys `rules` removes from the dictionaries that hold them. A document without one is such
// a document too.
bool info_left_as_it_is(const Reader& reader, const std::vector<std::string>& rules);

// Gives the writer a document information dictionary of its own: a new object holding the
// same entries in the same order. The object it was loses the entries of the standard
// information (/Title, /Author, /Subject, /Keywords, /Creator, /Producer, /CreationDate,
// /ModDate, /Trapped), whatever they hold, and keeps every other: what another part of the
// document needs of it.
void detach_info(Writer& writer);

// Returns whether emptying a writer's document information `info` (as document_info returns
// it, None when there is none) can leave objects that nothing refers to: an entry's value is,
// or holds, a reference to another object. Ask before changing it. (A clone holds only objects
// reachable from the catalog and the document information, so otherwise there is nothing to
// drop.)
bool may_leave_unreferenced(const Info& info);

}  // namespace pdfbridge
