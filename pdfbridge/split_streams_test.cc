/*
 * Checks that a stream shared through arrays ends up as one object of the copy, without changing
 * what the pages draw. The table test takes writers from cloned() and expects them to be joined
 * already, then compares page contents with the source file. The last test starts from pypdf's
 * plain clone instead, so that it sees the surplus copies before and after rejoin_split_streams()
 * runs. Streams are counted in the writer's object list, where a joined copy leaves None in its
 * slot.
 */
#include "pdfbridge/split_streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdfbridge/document.h"
#include "pdfbridge/pypdf_private.h"
#include "testing/support.h"

namespace {

namespace py = pybind11;
using testing_support::Pdf;
using testing_support::written;

class SplitStreams : public testing_support::PdfFileTest {};

// /Length is taken from the data alone; the line break before endstream is not part of it. "0 0 m
// 5 5 l S" gives /Length 13.
std::string stream(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// `contents` is inserted as written, so a caller chooses between an array, "[4 0 R]", which makes
// pypdf clone the stream anew, and a plain reference, "7 0 R".
std::string page(const std::string& contents, const std::string& resources = "") {
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents " + contents + " /Resources << " +
         resources + " >> >>";
}

// The writer's streams, counted.
size_t streams_in(const pdfbridge::Writer& writer) {
  py::object stream_type = py::module_::import("pypdf.generic").attr("StreamObject");
  size_t count = 0;
  // Emptied slots hold None, which is no StreamObject, so they add nothing to the count.
  for (py::handle object : pdfbridge::pypdf_private::writer_objects(writer.object())) count += py::isinstance(object, stream_type) ? 1 : 0;
  return count;
}

// Each page's content bytes, as pypdf reads them from `reader`.
std::vector<std::string> page_contents(py::handle reader) {
  std::vector<std::string> contents;
  for (py::handle each : reader.attr("pages")) {
    contents.push_back(each.attr("get_contents")().attr("get_data")().cast<std::string>());
  }
  return contents;
}

TEST_F(SplitStreams, EachStreamOfTheDocumentIsOneObjectOfTheCopy) {
  const std::string icc = "/ColorSpace << /CS0 [/ICCBased 4 0 R] >>";
  const std::string profile = stream("/N 1", "ICC-PROFILE-BYTES");
  struct Case {
    const char* name;
    std::string catalog_extra;
    std::vector<std::string> objects;  // from 4 on; pages 5 and 6
    size_t streams;
  };
  // Equal bytes alone must not join streams: the third case keeps 2, since its streams were read
  // as separate data. Empty streams can share one bytes object, so there the entries decide: the
  // fourth case comes down to 1, while /Extra keeps the fifth at 2.
  const Case cases[] = {
      {"content stream in both pages' arrays", "",
       {stream("", "0 0 m 5 5 l S"), page("[4 0 R]"), page("[4 0 R]")}, 1},
      {"profile of an output intent and both pages' colour spaces",
       "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 /DestOutputProfile 4 0 R >>]",
       {profile, page("7 0 R", icc), page("7 0 R", icc), stream("", "0 0 m S")}, 2},
      {"equal streams the document holds twice", "",
       {stream("", "0 0 m 5 5 l S"), page("[4 0 R]"), page("[7 0 R]"), stream("", "0 0 m 5 5 l S")}, 2},
      {"empty stream in both pages' arrays", "", {stream("", ""), page("[4 0 R]"), page("[4 0 R]")}, 1},
      {"empty streams that differ", "",
       {stream("", ""), page("[4 0 R]"), page("[7 0 R]"), stream("/Extra 1", "")}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pdf pdf;
    pdf.catalog_extra = c.catalog_extra;
    // Object 4 is the first entry in each case, which is why the pages are 5 and 6 throughout.
    pdf.pages = "/Kids [5 0 R 6 0 R] /Count 2";
    pdf.objects = c.objects;
    py::str path = write(pdf);
    pdfbridge::Writer writer = testing_support::cloned(path);
    EXPECT_EQ(streams_in(writer), c.streams);
    // Nothing is left split, and every reference of the copy still leads to its stream.
    EXPECT_EQ(pdfbridge::rejoin_split_streams(writer), 0U);
    py::object pypdf = py::module_::import("pypdf");
    py::object copy = pypdf.attr("PdfReader")(py::module_::import("io").attr("BytesIO")(py::bytes(written(writer))));
    // Contents are compared rather than object numbers, which may differ between the copy and its
    // source.
    EXPECT_EQ(page_contents(copy), page_contents(pypdf.attr("PdfReader")(path)));
    pdfbridge::close(writer);
  }
}

TEST_F(SplitStreams, SurplusCopiesAreCountedAndTheirReferencesTurned) {
  Pdf pdf;
  pdf.pages = "/Kids [5 0 R 6 0 R] /Count 2";
  pdf.objects = {stream("", "0 0 m 5 5 l S"), page("[4 0 R 4 0 R]"), page("[4 0 R]")};
  // pypdf's own clone, before the copies are joined: one stream for each place in an array.
  pdfbridge::Writer writer(py::module_::import("pypdf").attr("PdfWriter")(
      py::arg("clone_from") = py::module_::import("pypdf").attr("PdfReader")(write(pdf))));
  // Two places in the first page's array and one in the second's make 3 streams; joining them
  // drops 2 and keeps 1.
  ASSERT_EQ(streams_in(writer), 3U);
  EXPECT_EQ(pdfbridge::rejoin_split_streams(writer), 2U);
  EXPECT_EQ(streams_in(writer), 1U);
  std::vector<long> named;
  for (py::handle each : writer.object().attr("pages")) {
    // raw_get() gives the array as stored, so the loop meets the references themselves and can
    // read their numbers.
    for (py::handle reference : each.attr("raw_get")("/Contents")) named.push_back(reference.attr("idnum").cast<long>());
  }
  EXPECT_EQ(named, std::vector<long>(3, named.front()));
  // Object numbers start at 1 and list positions at 0, hence the - 1. The slot must still hold the
  // kept stream, not the None of a surplus one.
  EXPECT_FALSE(pdfbridge::pypdf_private::writer_objects(writer.object())[py::int_(named.front() - 1)].is_none());
}

}  // namespace
