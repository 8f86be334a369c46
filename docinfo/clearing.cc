#include "docinfo/clearing.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "docinfo/declared_conformance.h"
#include "docinfo/input_file.h"
#include "docinfo/output_copy.h"
#include "pdfbridge/document.h"
#include "pdfbridge/file_identifier.h"
#include "pdfbridge/info.h"
#include "pdfbridge/object_streams.h"
#include "pdfbridge/passes.h"
#include "pdfbridge/protection.h"
#include "pdfbridge/revisions.h"
#include "pdfbridge/unreferenced.h"
#include "pdfbridge/xmp.h"
#include "plain/conformance.h"
#include "plain/jpeg.h"
#include "plain/image_tags.h"
#include "plain/jpeg2000.h"
#include "plain/xfa.h"

namespace docinfo {

namespace {

// Entries that only describe the document or its parts, wherever they stand: XMP metadata
// streams, applications' private data (Illustrator's among them, with the author's user name and
// file names) with its date, pdfTeX's records of each included figure's file name and document
// information, and pages' thumbnails (snapshots that may predate an edit, a crop or a redaction;
// readers draw their own).
const std::vector<std::string> kDescribingEntries = {
    "/Metadata", "/PieceInfo", "/LastModified", "/PTEX.FileName", "/PTEX.InfoDict", "/Thumb"};

// The whole document information of each part of a merged document (author, title, company,
// tools, dates), which the tool that combined the files leaves in the part's structure element
// (/S /Part or /Document), where outline items' /SE reach it; and wherever else a producer left
// one. The trailer's own is the one the copy keeps, emptied. An /Info that is a text (an output
// intent's description of its output condition, which a PDF/X document whose condition is not
// a registered one needs) is not document information, and stays.
const std::string kPartInformation = "/Info";

// The application that made a layer (optional content group), and the layer's kind: it changes
// nothing a reader draws. The layer, its name, its other usage entries and its visibility stay.
const std::string kLayerCreator = "/CreatorInfo";
// The application that made a layer configuration (the default one and each alternative): it
// decides nothing a reader shows. Each configuration's name and everything that decides which
// layers are visible stay.
const std::string kLayerConfigurationCreator = "/Creator";

// Where a web capture recorded what it captured: the catalog's capture commands (/SpiderInfo:
// addresses, form data sent, request headers), and the name trees of content sets by
// identifier (/IDS) and by address (/URLS), with what only they lead to (each content set's
// source address, title, time stamp and headers). The other name trees (destinations,
// attachments, JavaScript ...) stay.
const std::string kWebCaptureCommands = "/SpiderInfo";
const std::vector<std::string> kWebCaptureNameTrees = {"/IDS", "/URLS"};
// The identifier of the content set a page, or a form or image XObject, was captured into.
const std::string kContentSetId = "/ID";

// A file reference's (/Filespec) names of its file on each platform (DOS, Mac OS, Unix: often a
// path on the author's machine), where it names the file by /UF or /F, which readers use; and an
// embedded file's identifier of the file it was taken from, which ties the document to that file
// (a reference to an outside file keeps its /ID: a reader checks it is the file meant).
const std::vector<std::string> kPlatformFileNames = {"/DOS", "/Mac", "/Unix"};
const std::vector<std::string> kEmbeddedFileEntries = {"/ID"};

// What an article thread's information dictionary keeps: its title, which readers show in their
// list of articles. Its author, subject, keywords, tools and dates go.
const std::vector<std::string> kThreadInformationKept = {"/Title"};

// What the clearing removes besides the document information's values, each rule in its own
// line: the describing entries, each merged part's document information, the layers' and their
// configurations' creators, the web capture's records, the article threads' information but
// their titles, file references' platform names and embedded files' identifiers, the XFA
// form's XMP packet and the name of the program that wrote it, and JPEG and JPEG 2000 images'
// describing segments and boxes.
// An image's telling values as the stripping takes them.
std::vector<std::pair<std::string, std::string>> pairs(std::vector<plain::ImageTag> tags) {
  std::vector<std::pair<std::string, std::string>> values;
  values.reserve(tags.size());
  for (plain::ImageTag& tag : tags) values.emplace_back(std::move(tag.label), std::move(tag.value));
  return values;
}

}  // namespace

pdfbridge::Stripping describing_data() {
  pdfbridge::Stripping stripping;
  stripping.entries = kDescribingEntries;
  stripping.dictionary_entry = kPartInformation;
  stripping.entries.push_back(kWebCaptureCommands);
  stripping.usage_entries = {kLayerCreator};
  stripping.name_trees = kWebCaptureNameTrees;
  stripping.content_set_id = kContentSetId;
  stripping.thread_information_kept = kThreadInformationKept;
  stripping.layer_configuration_entries = {kLayerConfigurationCreator};
  stripping.named_file_entries = kPlatformFileNames;
  stripping.embedded_file_entries = kEmbeddedFileEntries;
  stripping.xfa_packet = std::string(plain::kXfaMetadataPacket);
  stripping.rewrite_xfa = plain::remove_describing_parts;
  stripping.xfa_prolog_packet = std::string(plain::kXfaPrologPacket);
  stripping.rewrite_xfa_prolog = plain::remove_generator;
  stripping.xfa_packets = plain::xmp_packets;
  stripping.rewrite_jpeg = plain::strip_jpeg_metadata;
  stripping.rewrite_jpeg2000 = plain::strip_jpeg2000_metadata;
  stripping.jpeg_tags = [](std::string_view jpeg) { return pairs(plain::jpeg_tags(jpeg)); };
  stripping.jpeg2000_tags = [](std::string_view jp2) { return pairs(plain::jpeg2000_tags(jp2)); };
  return stripping;
}

namespace {

// The copy's document information entries as (name, text) pairs.
std::vector<std::pair<std::string, std::string>> entries_of(const pdfbridge::Writer& writer) {
  const pdfbridge::Info info = pdfbridge::document_info(writer);
  std::vector<std::pair<std::string, std::string>> entries;
  for (py::handle k : pdfbridge::info_keys(info)) {
    entries.emplace_back(py::str(k), py::str(pdfbridge::info_value(info, k)));
  }
  return entries;
}

}  // namespace

plain::Findings clear(py::handle full_path, ClearingProgress& progress) {
  require_regular_file(full_path);
  progress.now(Stage::kReadingDocument);
  pdfbridge::Reader pdf = pdfbridge::read_document(full_path);
  // What a later revision removed stays removed in the copy.
  pdfbridge::read_freed_as_null(pdf);
  // A document that packs its objects in object streams gets a copy packed the same way.
  const bool packed_input = pdfbridge::uses_object_streams(pdf);
  // Refuses a document that the empty password opens only as its owner: its copy would open
  // without the password its readers are asked for.
  const std::optional<pdfbridge::Protection> protection = pdfbridge::protection_of(pdf);
  pdfbridge::Writer pdf_output = pdfbridge::clone_writer(pdf, [&](const pdfbridge::Writer& copy) {
    progress.now(Stage::kCopying, [copy, listed = pdfbridge::objects_listed(pdf)] {
      return Reached{pdfbridge::objects_held(copy), listed};
    });
  });
  progress.now(Stage::kClearing);
  // The input's objects are not needed beside the copy: their memory goes now. Its file stays
  // open until the copy is written, for the copy's streams that read their bytes from it.
  // The earlier revisions and the old identifier are not in the copy: it is written whole, with
  // an identifier of its own.
  plain::Findings findings(false);
  for (size_t i = pdfbridge::earlier_revisions(pdf).size(); i > 0; --i) {
    findings.found({plain::Rule::kEarlierRevision, ""}, "revision");
  }
  if (!pdfbridge::file_identifier(pdf).empty()) findings.found({plain::Rule::kFileIdentifier, "/ID"}, "trailer");
  pdfbridge::release(pdf);
  // When the document information may also be the page tree, a page or the catalog, emptying it
  // could empty that part of the document; the copy gets a dictionary of its own instead, and
  // that part keeps none of the standard information. One that holds only information is
  // emptied in place, wherever else it is reached.
  if (pdfbridge::info_holds_more_than_information(pdf_output)) pdfbridge::detach_info(pdf_output);
  // Read once: pypdf copies the whole dictionary on every read.
  const pdfbridge::Info info = pdfbridge::document_info(pdf_output);
  // Dropping unreferenced objects walks every object: done only when needed.
  const bool info_held_objects = pdfbridge::may_leave_unreferenced(info);
  // What the document declares it conforms to (PDF/A, PDF/UA, an invoice), read before its XMP
  // goes: the copy keeps the claims it meets.
  const plain::Conformance conformance = declared_conformance(pdfbridge::catalog_xmp(pdf_output));
  // One walk over the objects: a copy of what pypdf misread would lose what a reader sees, and
  // is refused before the document information changes or a line says so; the describing data
  // goes, and the signatures, which hold only for the exact bytes they signed (the copy keeps
  // none, nor the certificates and validation data that came with them).
  const pdfbridge::Cleared cleared = pdfbridge::clear_objects(
      pdf_output, describing_data(), protection && protection->attachments_undecrypted, findings);

  py::str empty("");
  for (py::handle k : pdfbridge::info_keys(info)) {
    if (plain::removes_entry(conformance, py::str(k))) {
      pdfbridge::remove_info_entry(pdf_output, k);
    } else {
      pdfbridge::set_info_entry(pdf_output, k, empty);
    }
  }
  progress.entries_emptied();

  pdfbridge::set_info_entry(pdf_output, py::str("/Author"), py::str("e"));
  pdfbridge::renew_file_identifier(pdf_output);
  // A walk of its own: what is unreferenced is known only once every change is made.
  if (info_held_objects || cleared.removed) pdfbridge::drop_unreferenced(pdf_output);
  // The copy's entries are read again only for a document that declares something.
  if (!conformance.identification.empty()) {
    pdfbridge::set_catalog_xmp(pdf_output, *plain::conformance_packet(conformance, entries_of(pdf_output)));
  }
  // The copy keeps the input's protection: it opens wherever the input opens, with the same
  // restrictions, and nobody can lift them.
  if (protection) pdfbridge::protect(pdf_output, *protection);
  // Packed as its document was, unless its version cannot have object streams: PDF 1.4, and
  // PDF/A-1, which is built on it.
  const bool packed = packed_input && conformance.pdfa_part != 1 && pdfbridge::allows_object_streams(pdf_output);

  write_output_copy(full_path, [&](py::handle file) {
    // Owns the file: the caller may ask it until the clearing ends, after a failed write too,
    // when the file is closed and let go of.
    progress.now(Stage::kWriting, [file = py::reinterpret_borrow<py::object>(file)] {
      return Reached{file.attr("tell")().cast<size_t>(), 0};
    });
    if (packed) {
      pdfbridge::write_packed(pdf_output, file);
    } else {
      pdfbridge::write(pdf_output, file);
    }
    // The file is closed and freed once the copy is in place: nothing may ask it any more.
    progress.now(Stage::kWriting);
  });
  pdfbridge::close(pdf_output);
  return findings;
}

}  // namespace docinfo
