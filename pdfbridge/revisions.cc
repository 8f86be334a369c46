#include "pdfbridge/revisions.h"

#include <algorithm>

#include "pdfbridge/pypdf_private.h"

namespace pdfbridge {

namespace {

constexpr size_t kChunk = size_t{1} << 20;

// pypdf's logger muted while it lives.
class Muted {
 public:
  Muted() : logger_(py::module_::import("logging").attr("getLogger")("pypdf")) {
    was_ = logger_.attr("disabled");
    logger_.attr("disabled") = true;
  }
  ~Muted() {
    try {
      logger_.attr("disabled") = was_;
    } catch (py::error_already_set&) {
    }
  }
  Muted(const Muted&) = delete;
  Muted& operator=(const Muted&) = delete;

 private:
  py::object logger_;
  py::object was_;
};

// The file's position, put back as it was when this ends.
class KeptPosition {
 public:
  explicit KeptPosition(py::handle stream)
      : stream_(py::reinterpret_borrow<py::object>(stream)), at_(stream_.attr("tell")()) {}
  ~KeptPosition() {
    try {
      stream_.attr("seek")(at_);
    } catch (py::error_already_set&) {
    }
  }
  KeptPosition(const KeptPosition&) = delete;
  KeptPosition& operator=(const KeptPosition&) = delete;

 private:
  py::object stream_;
  py::object at_;
};

// What the section at `offset` of `stream` (of `size` bytes) says of the one before it, read in
// growing windows: most sections end within the first.
plain::Section section_at(py::handle stream, uint64_t offset, uint64_t size) {
  for (uint64_t window = 64 << 10;; window *= 4) {
    stream.attr("seek")(offset);
    const auto bytes = stream.attr("read")(std::min(window, size - offset)).cast<std::string>();
    const plain::Section section = plain::read_section(bytes);
    if (section.found != plain::Section::Found::kCutOff || window >= size - offset) return section;
  }
}

}  // namespace

std::vector<uint64_t> earlier_revisions(const Reader& document) {
  py::object stream = document.object().attr("stream");
  const KeptPosition kept(stream);
  const auto size = stream.attr("seek")(0, 2).cast<uint64_t>();
  const int64_t newest = pypdf_private::startxref(document.object());
  std::vector<uint64_t> earlier;
  if (newest < 0 || static_cast<uint64_t>(newest) >= size) return earlier;
  std::vector<uint64_t> met = {static_cast<uint64_t>(newest)};
  // Where the revision being followed starts: its section with the lowest offset.
  uint64_t revision = met.front();
  while (earlier.size() < kMostRevisions && met.size() < 2 * kMostRevisions) {
    const plain::Section section = section_at(stream, met.back(), size);
    if (section.found != plain::Section::Found::kPrevious || section.previous >= size) break;
    if (std::find(met.begin(), met.end(), section.previous) != met.end()) break;
    met.push_back(section.previous);
    if (section.previous > revision) continue;
    revision = section.previous;
    earlier.push_back(section.previous);
  }
  return earlier;
}

std::optional<plain::RevisionEnd> revision_end(const Reader& document, uint64_t section) {
  py::object stream = document.object().attr("stream");
  const KeptPosition kept(stream);
  stream.attr("seek")(section);
  plain::RevisionEnds ends(section);
  py::object read = stream.attr("read");
  for (;;) {
    py::object chunk = read(kChunk);
    if (!py::isinstance<py::bytes>(chunk) || PyBytes_GET_SIZE(chunk.ptr()) == 0) return std::nullopt;
    ends.feed({PyBytes_AS_STRING(chunk.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(chunk.ptr()))});
    for (const plain::RevisionEnd& end : ends.revisions()) {
      if (end.startxref == section) return end;
    }
    if (ends.more() > 0) return std::nullopt;
  }
}

std::vector<std::pair<std::string, std::string>> revision_information(const Reader& document,
                                                                       const plain::RevisionEnd& revision) {
  std::vector<std::pair<std::string, std::string>> entries;
  py::object stream = document.object().attr("stream");
  const KeptPosition kept(stream);
  try {
    stream.attr("seek")(0);
    py::object prefix = py::module_::import("io").attr("BytesIO")(stream.attr("read")(revision.end));
    // The reader's objects refer to each other, and the cyclic collector is off: the reader is
    // closed and the bytes let go of when read, however it ends, or each revision's copy of the
    // file would stay until the run ends.
    py::object reader;
    struct Closed {
      py::object& reader;
      py::object& prefix;
      ~Closed() {
        try {
          if (reader) reader.attr("close")();
          prefix.attr("close")();
        } catch (py::error_already_set&) {
        }
      }
    } closed{reader, prefix};
    const Muted muted;
    reader = py::module_::import("pypdf").attr("PdfReader")(prefix, py::arg("strict") = false);
    if (reader.attr("is_encrypted").cast<bool>()) reader.attr("decrypt")("");
    py::object information = reader.attr("metadata");
    if (information.is_none()) return entries;
    for (py::handle key : information.attr("keys")()) {
      entries.emplace_back(py::str(key).cast<std::string>(), py::str(information.attr("get")(key)).cast<std::string>());
    }
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_Exception)) throw;
    entries.clear();
  }
  return entries;
}

}  // namespace pdfbridge
