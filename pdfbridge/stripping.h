// The removal of what only describes the document from a writer's objects, as a pass of the
// clearing's one walk: the describing entries wherever they stand, the catalog's name trees,
// threads' information and layer configurations' creators, and the describing parts of XFA
// forms (xfa_form.h) and JPEG and JPEG 2000 images (image_streams.h).
#pragma once

#include <pybind11/pybind11.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "pdfbridge/document.h"
#include "pdfbridge/telling.h"
#include "pdfbridge/view.h"
#include "pdfbridge/walk.h"
#include "plain/findings.h"

namespace pdfbridge {

namespace py = pybind11;

// Takes the encoded bytes of a JPEG image and returns its replacement, or nullopt to keep it.
using JpegRewrite = std::function<std::optional<std::string>(std::string_view jpeg)>;

// Takes the XML of an XFA form held as one stream and returns its replacement, or nullopt to
// keep it.
using XfaRewrite = std::function<std::optional<std::string>(std::string_view xml)>;

// Takes the bytes of an image (JPEG, JPEG 2000) and returns the telling values of its metadata
// as (label, value) pairs; a value labelled "XMP" is an XMP packet, told by its properties.
using ImageTags = std::function<std::vector<std::pair<std::string, std::string>>(std::string_view image)>;

// What a Stripper removes from the copy's objects besides the document information itself.
struct Stripping {
  // Entries removed from every dictionary (stream dictionaries, and dictionaries held directly
  // inside other objects, included) but the document information dictionary.
  std::vector<std::string> entries;
  // The entry removed from every dictionary where it holds, or refers to, a dictionary (a part's
  // own document information); where it holds a text (an output intent's condition) it stays.
  std::string dictionary_entry;
  // Entries removed from every file reference (/Type /Filespec, or one with /EF) that names
  // its file by /UF or /F, what readers use.
  std::vector<std::string> named_file_entries;
  // Entries removed from every file reference of an embedded file (one with /EF).
  std::vector<std::string> embedded_file_entries;
  // Entries removed from the usage dictionary (/Usage) of every optional content group.
  std::vector<std::string> usage_entries;
  // Entries removed from the catalog's name dictionary (/Names), which goes from the catalog
  // when nothing is left in it; the other name trees stay as they are.
  std::vector<std::string> name_trees;
  // The entry removed from every page and form or image XObject where it holds a string (a web
  // capture's identifier of the content set the page or XObject came from).
  std::string content_set_id;
  // The only entries that the information dictionary (/I) of each article thread keeps, the
  // catalog's /Threads and any other: a /Type /Thread dictionary, what a bead's /T or a thread
  // action's /D leads to. The threads and their beads stay.
  std::vector<std::string> thread_information_kept;
  // Entries removed from each optional content configuration of the catalog's /OCProperties:
  // the default one (/D) and each of /Configs.
  std::vector<std::string> layer_configuration_entries;
  // The packet removed, name and stream, from an XFA form held as an /XFA array of packet names
  // and streams; the other packets keep their order and their bytes.
  std::string xfa_packet;
  // Given the decoded XML of an XFA form held as one stream (/XFA a stream); what it returns is
  // stored as the stream's data, compressed again when it was.
  XfaRewrite rewrite_xfa;
  // The packet of an /XFA array that opens the XDP document, and the rewrite of its decoded
  // data, stored as rewrite_xfa's is.
  std::string xfa_prolog_packet;
  XfaRewrite rewrite_xfa_prolog;
  // The XMP packets that rewrite_xfa removes from an XFA form held as one stream, each told
  // (none when not given).
  std::function<std::vector<std::string_view>(std::string_view xml)> xfa_packets;
  // Given the JPEG bytes of every stream whose last filter is /DCTDecode, behind none or only
  // filters applied again (/FlateDecode without a predictor, /ASCIIHexDecode, /ASCII85Decode);
  // what it returns is stored as the stream's data behind the same filters (the /Length follows).
  JpegRewrite rewrite_jpeg;
  // The same for JPEG 2000 images (/JPXDecode).
  JpegRewrite rewrite_jpeg2000;
  // What a JPEG's and a JPEG 2000 image's metadata tells, read where values are asked for and
  // the rewrite removes something; none when not given.
  ImageTags jpeg_tags;
  ImageTags jpeg2000_tags;
};

// The removal of what a Stripping names, as a pass of a shared walk (walk_objects): each
// container loses the entries, content set identifier and file reference entries as the walk
// visits it, and a JPEG stream gets its rewritten data; what belongs to other objects (a layer's
// usage, an XFA form, a thread's information, the catalog's name trees and layer
// configurations) waits for finish(), once the walk is over. Each is changed in place only where
// it is shaped as what the pass takes it for (Objects::holds_only_information for a thread's
// information, no role of its own for a layer's usage, neither the catalog nor the document
// information for the catalog's name dictionary and layer configurations); where it may be
// another part of the document too, its referrer gets a cleaned dictionary of its own. An XFA
// stream whose data cannot be decoded is left as it is. The document information dictionary is
// left to the caller. Each removal is found in `findings`, with its values where they are asked
// for (see Teller), told before it goes. The writer, `stripping` and `findings` outlive the pass.
class Stripper {
 public:
  Stripper(const Writer& writer, const Stripping& stripping, plain::Findings& findings);

  // Changes only `container`; what it finds to change elsewhere is kept for finish().
  void visit(Value container, long number);

  // Makes the changes kept by visit(), each once; called once, after the walk.
  void finish();

  // Whether an entry or packet was removed so far: what it referred to may now be unreferenced.
  bool removed() const { return removed_; }

 private:
  // Dictionaries kept for finish(), each once: owned, so they outlive any change the walk's
  // other visitors make.
  class Kept {
   public:
    void add(Value container);
    const std::vector<py::object>& all() const { return all_; }

   private:
    std::vector<py::object> all_;
    std::unordered_set<const void*> seen_;
  };

  // Removes each of `keys` from `container`, each found at its place of `rule` with what it
  // held; returns whether one was there.
  bool remove_found(Dictionary container, const std::vector<py::str>& keys, plain::Rule rule);
  bool remove_found(Dictionary container, const py::str& key, plain::Rule rule);
  // Gives the image `container` (behind the filters `outer`) the data that `rewrite` makes,
  // found at its place of `rule` when it removes something, with what `tags` tells.
  void rewrite_image(Dictionary container, const std::vector<std::string>& outer, const JpegRewrite& rewrite,
                     const ImageTags& tags, plain::Rule rule, const char* kind);
  // Finds what the copy keeps that names a person or a file, readers showing it: a comment's
  // author (a markup annotation's /T) and an attachment's name.
  void find_kept(Dictionary container);
  // Whether `container` is a page, or a form or image XObject.
  bool page_or_xobject(Dictionary container) const;
  // Whether `container` is a file reference: its type says so, it has an embedded file, or it
  // names its file on a platform (/DOS, /Mac, /Unix), as only file references do (an action,
  // which has /S, keeps its launch parameters).
  bool file_reference(Dictionary container) const;
  // The entries of the file reference `container`, as a Stripping says.
  void strip_file_reference(Dictionary container);
  // Whether `value` is the document information, the caller's.
  bool is_info(Value value) const;
  // Whether `value` is a dictionary that is neither the catalog nor the document information.
  bool neither_catalog_nor_info(Value value) const;
  // Whether `key` names an entry of a layer's usage dictionary (/CreatorInfo, /Print ...).
  static bool is_usage_entry(Value key);
  // Whether the usage entries may be removed in place from `value`, what a layer's /Usage leads
  // to: a dictionary with no role of its own (Objects::has_role), neither the catalog nor the
  // document information. Only those entries go, which nothing else has.
  bool usage_in_place(Value value) const;
  // Removes the usage entries from the usage dictionary that `holder`'s /Usage leads to, in place
  // where usage_in_place(); otherwise `holder` gets a usage of its own, of copies of the other
  // usage entries.
  void strip_usage(Dictionary holder);
  // The catalog's name trees and its layer configurations' entries, as a Stripping says; its
  // threads join those kept for finish().
  void strip_catalog(Dictionary catalog);
  // The information of `thread`, as a Stripping says: kept only by its kept entries, in place
  // where it holds only information, otherwise as a new dictionary the thread gets. What is not
  // a thread, reached as one (a bead's /T naming a page), and the document information, the
  // caller's, are left alone.
  void strip_thread(Dictionary thread);

  const Stripping& stripping_;
  Objects objects_;
  Teller teller_;
  long info_;
  py::object catalog_;
  py::object name_type_;
  py::object dictionary_type_;
  std::vector<py::str> entries_;
  std::vector<py::str> usage_entries_;
  std::vector<py::str> name_trees_;
  py::str content_set_id_;
  py::str dictionary_entry_;
  std::vector<py::str> named_file_entries_;
  std::vector<py::str> embedded_file_entries_;
  std::vector<py::str> thread_information_kept_;
  std::vector<py::str> layer_configuration_entries_;
  py::str usage_key_{"/Usage"};
  py::str xfa_key_{"/XFA"};
  py::str information_key_{"/I"};
  // What finish() changes: the containers whose /Usage and /XFA lead to what it strips, and the
  // threads whose information it strips.
  Kept usage_holders_;
  Kept xfa_holders_;
  Kept threads_;
  bool removed_ = false;
};

}  // namespace pdfbridge
