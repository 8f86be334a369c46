#include "docinfo/survey.h"

#include <cstdint>

#include "docinfo/clearing.h"
#include "docinfo/input_file.h"
#include "pdfbridge/document.h"
#include "pdfbridge/file_identifier.h"
#include "pdfbridge/info.h"
#include "pdfbridge/revisions.h"
#include "pdfbridge/passes.h"
#include "pdfbridge/protection.h"

namespace docinfo {

namespace {

// "PdfReadError: what pypdf said", of an error the runtime raised.
std::string described(const py::error_already_set& error) {
  auto text = py::str(error.type().attr("__name__")).cast<std::string>();
  const auto message = py::str(error.value()).cast<std::string>();
  return message.empty() ? text : text + ": " + message;
}

// The most earlier revisions whose document information is read, the newest first: each is read
// as a document of its own.
constexpr size_t kMostRevisionsRead = 16;
// The most bytes of them read again, all told: each revision is read from the file's start, so
// that sixteen updates of a 400 MB file would read 6.4 GB, each revision's bytes held at once.
// Past it, they are only counted.
constexpr uint64_t kMostRevisionBytesRead = uint64_t{4} * pdfbridge::kReadWholeUpTo;

// Finds the earlier revisions of `pdf`, telling each entry of their document information that
// the newest does not hold with that value.
void survey_revisions(const pdfbridge::Reader& pdf, plain::Findings& findings) {
  const std::vector<uint64_t> earlier = pdfbridge::earlier_revisions(pdf);
  if (earlier.empty()) return;
  std::vector<std::pair<std::string, std::string>> newest;
  const pdfbridge::Info info = pdfbridge::document_info(pdf);
  for (py::handle k : pdfbridge::info_keys(info)) {
    newest.emplace_back(py::str(k).cast<std::string>(), py::str(pdfbridge::info_value(info, k)).cast<std::string>());
  }
  const plain::Place place{plain::Rule::kEarlierRevision, ""};
  uint64_t bytes_read = 0;
  for (size_t i = 0; i < earlier.size(); ++i) {
    findings.found(place, "revision");
    if (i >= kMostRevisionsRead) continue;
    const std::optional<plain::RevisionEnd> end = pdfbridge::revision_end(pdf, earlier[i]);
    if (!end || bytes_read + end->end > kMostRevisionBytesRead) continue;
    bytes_read += end->end;
    for (auto& [key, value] : pdfbridge::revision_information(pdf, *end)) {
      bool held = false;
      for (const auto& entry : newest) held = held || (entry.first == key && entry.second == value);
      if (!held) findings.tell(place, key.starts_with('/') ? key.substr(1) : key, value);
    }
  }
}

}  // namespace

Survey survey(py::handle path, Progress& progress) {
  std::optional<pdfbridge::Reader> pdf;
  try {
    require_regular_file(path);
    progress.now(Stage::kReadingDocument);
    pdf.emplace(pdfbridge::read_document(path));
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_Exception)) throw;
    Survey survey;
    survey.unread = described(e);
    return survey;
  }
  return docinfo::survey(*pdf, progress);
}

Survey survey(pdfbridge::Reader& pdf, Progress& progress) {
  Survey survey;
  try {
    const std::vector<std::string> identifier = pdfbridge::file_identifier(pdf);
    const plain::Place identifier_place{plain::Rule::kFileIdentifier, "/ID"};
    if (!identifier.empty()) survey.findings.found(identifier_place, "trailer");
    for (const std::string& half : identifier) survey.findings.tell(identifier_place, "halves", half);
    survey_revisions(pdf, survey.findings);
    pdfbridge::read_freed_as_null(pdf);
    const std::optional<pdfbridge::Protection> protection = pdfbridge::protection_of(pdf);
    const pdfbridge::Stripping rules = describing_data();
    std::vector<std::string> removed_keys = rules.entries;
    removed_keys.insert(removed_keys.end(), rules.named_file_entries.begin(), rules.named_file_entries.end());
    // Document information that the passes leave as it is need not be copied for them: a
    // listing of many entries costs what it did.
    const pdfbridge::Information information = pdfbridge::info_left_as_it_is(pdf, removed_keys)
                                                   ? pdfbridge::Information::kLeftOut
                                                   : pdfbridge::Information::kCopied;
    pdfbridge::Writer copy = pdfbridge::clone_writer(
        pdf,
        [&](const pdfbridge::Writer& writer) {
          progress.now(Stage::kCopying, [writer, listed = pdfbridge::objects_listed(pdf)] {
            return Reached{pdfbridge::objects_held(writer), listed};
          });
        },
        information);
    progress.now(Stage::kClearing);
    pdfbridge::release(pdf);
    // As the clearing does: document information that is also another part of the document is
    // detached, and that part is walked as any other.
    if (pdfbridge::info_holds_more_than_information(copy)) pdfbridge::detach_info(copy);
    pdfbridge::clear_objects(copy, rules, protection && protection->attachments_undecrypted,
                             survey.findings);
    pdfbridge::close(copy);
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_Exception)) throw;
    survey.unread = described(e);
  }
  return survey;
}

}  // namespace docinfo
