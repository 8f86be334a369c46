/*
 * Checks that a stream which a document shares is one object of its copy, and that no reference is
 * left naming a place that was emptied. Two tests clone the way the library does, where the
 * joining has already taken place, and read the written copy back with pypdf. The last one starts
 * from pypdf's bare clone, to see the surplus copies counted and joined.
 */
#include "pdfbridge/split_streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdfbridge/document.h"
#include "pdfbridge/file_span.h"
#include "pdfbridge/pypdf_private.h"
#include "testing/support.h"

namespace {

namespace py = pybind11;
using testing_support::Pdf;
using testing_support::written;

// Gives the tests the fixture's write(), which turns a Pdf into a file and returns its path.
class SplitStreams : public testing_support::PdfFileTest {};

// Makes the text of a stream object. /Length is measured from `data`, so empty data and data with
// a null byte come out right, and callers leave /Length out of `dictionary`.
std::string stream(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// `contents` is put in as it stands, so the caller chooses between a reference, 7 0 R, and an
// array, [4 0 R]. The choice matters: pypdf clones a stream anew for each array place that names
// it.
std::string page(const std::string& contents, const std::string& resources = "") {
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents " + contents + " /Resources << " +
         resources + " >> >>";
}

// The writer's streams, counted.
size_t streams_in(const pdfbridge::Writer& writer) {
  py::object stream_type = py::module_::import("pypdf.generic").attr("StreamObject");
  size_t count = 0;
  // An emptied place holds None, which is no stream, so a surplus copy stops counting once it is
  // joined. A stream standing in two places of the list counts twice.
  for (py::handle object : pdfbridge::pypdf_private::writer_objects(writer.object())) count += py::isinstance(object, stream_type) ? 1 : 0;
  return count;
}

// Each page's content bytes, as pypdf reads them from `reader`.
std::vector<std::string> page_contents(py::handle reader) {
  std::vector<std::string> contents;
  for (py::handle each : reader.attr("pages")) {
    // get_contents() puts the parts of a /Contents array together, so a page gives one string
    // whether it names one stream or several.
    contents.push_back(each.attr("get_contents")().attr("get_data")().cast<std::string>());
  }
  return contents;
}

// Whether the writer has a stream of 4 KiB or more whose bytes are left in the file.
bool large_streams_in_the_file(const pdfbridge::Writer& writer) {
  py::object stream_type = py::module_::import("pypdf.generic").attr("StreamObject");
  for (py::handle object : pdfbridge::pypdf_private::writer_objects(writer.object())) {
    if (!py::isinstance(object, stream_type)) continue;
    const py::object data = pdfbridge::pypdf_private::stored_data(object);
    // The first large stream decides and later ones are not looked at; the data of smaller streams
    // does not matter.
    if (py::len(data) >= 4096) return pdfbridge::file_span::is_span(data);
  }
  return false;
}

TEST_F(SplitStreams, EachStreamOfTheDocumentIsOneObjectOfTheCopy) {
  const std::string icc = "/ColorSpace << /CS0 [/ICCBased 4 0 R] >>";
  const std::string profile = stream("/N 1", "ICC-PROFILE-BYTES");
  struct Case {
    const char* name;
    std::string catalog_extra;
    std::vector<std::string> objects;  // from 4 on; pages 5 and 6
    // How many streams the copy must hold: the document's stream objects, not the places that
    // refer to them.
    size_t streams;
    // Read from the file, its large streams' bytes left there (file_span): known by their span.
    bool from_file = false;
  };
  // Content large enough to stay in the file.
  std::string large;
  while (large.size() < 5000) large += "0 0 m 5 5 l S\n";
  // Shared streams are set against streams that are merely equal. Two pages with [4 0 R] give 1,
  // while [4 0 R] and [7 0 R] with the same bytes give 2, so content alone must not join them.
  // Empty streams can share a bytes object without being one stream, so there the entries decide:
  // /Extra 1 keeps two of them apart.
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
      {"large content stream in both pages' arrays", "", {stream("", large), page("[4 0 R]"), page("[4 0 R]")}, 1,
       true},
      {"equal large streams the document holds twice", "",
       {stream("", large), page("[4 0 R]"), page("[7 0 R]"), stream("", large)}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pdf pdf;
    pdf.catalog_extra = c.catalog_extra;
    pdf.pages = "/Kids [5 0 R 6 0 R] /Count 2";
    pdf.objects = c.objects;
    py::str path = write(pdf);
    // With a limit of 0 the file is not read whole, so large streams keep a span of it; with the
    // usual limit these small files are held in memory.
    const pdfbridge::Reader reader = pdfbridge::read_document(path, c.from_file ? 0 : pdfbridge::kReadWholeUpTo);
    pdfbridge::Writer writer = pdfbridge::clone_writer(reader);
    EXPECT_EQ(streams_in(writer), c.streams);
    // Guards the case itself: with the large data in memory, recognising a stream by its span
    // would go untested.
    EXPECT_EQ(large_streams_in_the_file(writer), c.from_file);
    // Nothing is left split, and every reference of the copy still leads to its stream.
    EXPECT_EQ(pdfbridge::rejoin_split_streams(writer), 0U);
    py::object pypdf = py::module_::import("pypdf");
    py::object copy = pypdf.attr("PdfReader")(py::module_::import("io").attr("BytesIO")(py::bytes(written(writer))));
    EXPECT_EQ(page_contents(copy), page_contents(pypdf.attr("PdfReader")(path)));
    pdfbridge::close(writer);
  }
}

// The numbers that references anywhere in the writer's objects name where the writer holds
// nothing.
std::vector<long> references_to_nothing(const pdfbridge::Writer& writer) {
  py::list objects = pdfbridge::pypdf_private::writer_objects(writer.object());
  py::object reference_type = py::module_::import("pypdf.generic").attr("IndirectObject");
  std::vector<long> missing;
  // A list of values still to look at, in place of recursion. References are checked but not
  // followed, so objects that refer to each other in a circle cannot keep the loop going, and each
  // object's own content is reached because the whole list is put in first.
  std::vector<py::object> pending;
  for (py::handle object : objects) pending.push_back(py::reinterpret_borrow<py::object>(object));
  while (!pending.empty()) {
    py::object value = pending.back();
    pending.pop_back();
    if (py::isinstance(value, reference_type)) {
      const auto number = value.attr("idnum").cast<long>();
      // Numbers start at 1 and the list at 0, so number 7 is looked up at index 6. Zero, a number
      // past the end and an emptied place all count as missing.
      if (number < 1 || number > static_cast<long>(py::len(objects)) || objects[py::int_(number - 1)].is_none()) {
        missing.push_back(number);
      }
    } else if (py::isinstance<py::dict>(value)) {
      // pypdf's streams are dictionaries too, so their entries are searched here. Iterating a
      // py::dict gives the stored values, with references left unresolved.
      for (auto item : py::reinterpret_borrow<py::dict>(value)) pending.push_back(py::reinterpret_borrow<py::object>(item.second));
    } else if (py::isinstance<py::list>(value)) {
      for (py::handle item : value) pending.push_back(py::reinterpret_borrow<py::object>(item));
    }
  }
  return missing;
}

// Each page's images' palettes (the lookup of an indexed colour space), as pypdf reads them.
std::vector<std::string> palettes(py::handle reader) {
  std::vector<std::string> found;
  for (py::handle each : reader.attr("pages")) {
    py::object images = each.attr("get")("/Resources").attr("get_object")().attr("get")("/XObject").attr("get_object")();
    for (auto item : py::reinterpret_borrow<py::dict>(images)) {
      py::object colour_space = py::reinterpret_borrow<py::object>(item.second).attr("get_object")().attr("get")("/ColorSpace");
      // An indexed colour space is [/Indexed base highest-index lookup], so index 3 is the
      // palette.
      found.push_back(colour_space[py::int_(3)].attr("get_object")().attr("get_data")().cast<std::string>());
    }
  }
  return found;
}

TEST_F(SplitStreams, APaletteOfAnImageThatAnArrayNamesStaysWithItsImage) {
  // Two pixels of 8 bits take two bytes, the indexes 1 and 0. The size is passed with the literal
  // because the string would otherwise end at its null byte.
  const std::string image = stream(
      "/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 1 7 0 R]",
      std::string("\1\0", 2));
  const std::string palette = stream("", "PALETTE");
  struct Case {
    const char* name;
    std::string catalog_extra;
    std::string pages;
  };
  // pypdf clones the palette into two places of its list when an array names the image, and the
  // clone names the second place; the case where the array comes first has nothing else to join.
  const Case cases[] = {
      {"an array of the page tree, before the pages", "", "/Extra [6 0 R] /Kids [5 0 R] /Count 1"},
      {"a web capture's image set, after the pages",
       "/Names << /IDS << /Names [<01> << /Type /SpiderContentSet /S /SIS /ID <01> /O [6 0 R] >>] >> >>",
       "/Kids [5 0 R] /Count 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pdf pdf;
    pdf.catalog_extra = c.catalog_extra;
    pdf.pages = c.pages;
    pdf.objects = {stream("", "q 10 0 0 10 0 0 cm /Im0 Do Q"),
                   page("4 0 R", "/XObject << /Im0 6 0 R >>"), image, palette};
    py::str path = write(pdf);
    pdfbridge::Writer writer = testing_support::cloned(path);
    // A reference still naming the emptied second place of the palette would show up here.
    EXPECT_EQ(references_to_nothing(writer), std::vector<long>{});
    // The page's content, the image and the palette; a palette left in both places would make 4.
    EXPECT_EQ(streams_in(writer), 3U);
    py::object pypdf = py::module_::import("pypdf");
    py::object copy = pypdf.attr("PdfReader")(py::module_::import("io").attr("BytesIO")(py::bytes(written(writer))));
    EXPECT_EQ(palettes(copy), std::vector<std::string>{"PALETTE"});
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
  // Object 4 is named from three array places, two on the first page and one on the second, so the
  // bare clone holds three copies. Joining drops two and leaves one.
  ASSERT_EQ(streams_in(writer), 3U);
  EXPECT_EQ(pdfbridge::rejoin_split_streams(writer), 2U);
  EXPECT_EQ(streams_in(writer), 1U);
  std::vector<long> named;
  for (py::handle each : writer.object().attr("pages")) {
    // raw_get() gives the entry as stored, so the loop meets the references themselves and can
    // compare the numbers they name.
    for (py::handle reference : each.attr("raw_get")("/Contents")) named.push_back(reference.attr("idnum").cast<long>());
  }
  // Comparing with three times the first number shows that the places agree and also that none was
  // lost.
  EXPECT_EQ(named, std::vector<long>(3, named.front()));
  EXPECT_FALSE(pdfbridge::pypdf_private::writer_objects(writer.object())[py::int_(named.front() - 1)].is_none());
}

}  // namespace
