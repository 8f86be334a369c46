#include "pdfbridge/revisions.h"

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

}  // namespace

std::vector<plain::RevisionEnd> earlier_revisions(const Reader& document) {
  py::object stream = document.object().attr("stream");
  const py::object position = stream.attr("tell")();
  stream.attr("seek")(0);
  plain::RevisionEnds ends;
  py::object read = stream.attr("read");
  for (;;) {
    py::object chunk = read(kChunk);
    if (!py::isinstance<py::bytes>(chunk) || PyBytes_GET_SIZE(chunk.ptr()) == 0) break;
    ends.feed({PyBytes_AS_STRING(chunk.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(chunk.ptr()))});
  }
  stream.attr("seek")(position);
  std::vector<plain::RevisionEnd> revisions = ends.revisions();
  if (revisions.empty()) return revisions;
  const int64_t newest = pypdf_private::startxref(document.object());
  auto at = revisions.end() - 1;
  for (auto r = revisions.begin(); r != revisions.end(); ++r) {
    if (static_cast<int64_t>(r->startxref) == newest) at = r;
  }
  // The newest and what follows it (a revision that the newest one's bytes do not read).
  revisions.erase(at, revisions.end());
  return revisions;
}

std::vector<std::pair<std::string, std::string>> revision_information(const Reader& document,
                                                                       const plain::RevisionEnd& revision) {
  std::vector<std::pair<std::string, std::string>> entries;
  py::object stream = document.object().attr("stream");
  const py::object position = stream.attr("tell")();
  try {
    stream.attr("seek")(0);
    py::object bytes = stream.attr("read")(revision.end);
    stream.attr("seek")(position);
    const Muted muted;
    py::object reader = py::module_::import("pypdf").attr("PdfReader")(
        py::module_::import("io").attr("BytesIO")(bytes), py::arg("strict") = false);
    if (reader.attr("is_encrypted").cast<bool>()) reader.attr("decrypt")("");
    py::object information = reader.attr("metadata");
    if (information.is_none()) return entries;
    for (py::handle key : information.attr("keys")()) {
      entries.emplace_back(py::str(key).cast<std::string>(), py::str(information.attr("get")(key)).cast<std::string>());
    }
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_Exception)) throw;
    stream.attr("seek")(position);
    entries.clear();
  }
  return entries;
}

}  // namespace pdfbridge
