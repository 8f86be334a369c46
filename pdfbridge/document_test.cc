#include "pdfbridge/document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pdfbridge/file_span.h"
#include "pdfbridge/pypdf_private.h"
#include "testing/support.h"

namespace {

namespace py = pybind11;
using testing_support::Pdf;
using testing_support::py_path;
using testing_support::written;

class Document : public testing_support::PdfFileTest {};

// How many files this process has open, where the system tells.
std::optional<size_t> open_files() {
  const std::filesystem::path listed = "/proc/self/fd";
  if (!std::filesystem::is_directory(listed)) return std::nullopt;
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(listed)) ++count;
  return count;
}

TEST_F(Document, MissingFileRaisesFileNotFoundError) {
  try {
    pdfbridge::open_reader(py_path(dir_.path() / "absent.pdf"));
    FAIL() << "no error for a missing file";
  } catch (py::error_already_set& e) {
    EXPECT_TRUE(e.matches(PyExc_FileNotFoundError));
  }
}

// The input stays open only while it is read: a file left open is one that Windows will not let
// its user move or delete while the tool waits to close.
TEST_F(Document, ClosingAReaderClosesItsFile) {
  const pdfbridge::Reader reader = pdfbridge::open_reader(py_path(dir_.write("in.pdf", Pdf().bytes())));
  EXPECT_FALSE(reader.file().attr("closed").cast<bool>());
  pdfbridge::close(reader);
  EXPECT_TRUE(reader.file().attr("closed").cast<bool>());
}

// Releasing a reader lets the file's copy in memory go, but leaves a file on disk open for the
// copy's streams that read from it, until the Reader ends.
TEST_F(Document, ReleasingAReaderKeepsOnlyAFileOnDiskOpen) {
  const py::str path = py_path(dir_.write("in.pdf", Pdf().bytes()));
  for (const size_t read_whole_up_to : {pdfbridge::kReadWholeUpTo, size_t{0}}) {
    py::object file;
    {
      const pdfbridge::Reader reader = pdfbridge::read_document(path, read_whole_up_to);
      file = py::reinterpret_borrow<py::object>(reader.file());
      pdfbridge::release(reader);
      EXPECT_EQ(file.attr("closed").cast<bool>(), read_whole_up_to > 0);
    }
    EXPECT_TRUE(file.attr("closed").cast<bool>());
  }
}

TEST_F(Document, AReaderThatEndsClosesItsFile) {
  py::object file;
  {
    const pdfbridge::Reader reader = pdfbridge::open_reader(py_path(dir_.write("in.pdf", Pdf().bytes())));
    file = py::reinterpret_borrow<py::object>(reader.file());
  }
  EXPECT_TRUE(file.attr("closed").cast<bool>());
}

TEST_F(Document, AFileThatIsNoDocumentIsClosedWithTheError) {
  const auto before = open_files();
  if (!before) GTEST_SKIP() << "this system does not list a process's open files";
  try {
    pdfbridge::open_reader(py_path(dir_.write("in.pdf", "not a PDF at all")));
    FAIL() << "no error for a file that is no PDF";
  } catch (py::error_already_set& e) {
    EXPECT_EQ(open_files(), before) << e.what();
  }
}

// A one-page document with document information: its content stream (4), the page (5) with
// `page_extra` among its entries, then `more` objects from 6 on.
Pdf one_page(const std::string& page_extra = "", const std::vector<std::string>& more = {}) {
  Pdf pdf;
  pdf.pages = "/Kids [5 0 R] /Count 1";
  pdf.info = "/Author (A)";
  pdf.objects = {"<< /Length 16 >>\nstream\nBT (page) Tj ET\nendstream",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Contents 4 0 R" + page_extra + " >>"};
  pdf.objects.insert(pdf.objects.end(), more.begin(), more.end());
  return pdf;
}

// A document whose objects are read from its open file is copied as one read whole from memory,
// also where pypdf must search the file for objects its table places wrongly, and with its
// large streams' bytes read from the file as the copy is written, after the reader let go.
class ReadEitherWay : public testing::TestWithParam<bool> {
 protected:
  testing_support::ScratchDir dir_;
};

TEST_P(ReadEitherWay, GivesTheSameCopy) {
  // An image large enough that, read from the file, its bytes stay there until written.
  std::string pixels;
  for (int i = 0; i < 6000; ++i) pixels.push_back(static_cast<char>(i % 251));
  Pdf pdf = one_page(" /Resources << /XObject << /Im0 6 0 R >> >>",
                     {"<< /Type /XObject /Subtype /Image /Width 100 /Height 60 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8 /Length 6000 >>\nstream\n" + pixels + "\nendstream"});
  pdf.trailer_extra = " /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]";
  std::string bytes = pdf.bytes();
  if (GetParam()) {
    // Every object's offset in the table points 3 bytes early.
    const size_t table = bytes.rfind("xref\n");
    for (size_t at = bytes.find(" 00000 n", table); at != std::string::npos; at = bytes.find(" 00000 n", at + 1)) {
      const size_t offset = std::stoul(bytes.substr(at - 10, 10)) - 3;
      const std::string digits = std::to_string(offset);
      bytes.replace(at - 10, 10, std::string(10 - digits.size(), '0') + digits);
    }
  }
  const py::str path = py_path(dir_.write("in.pdf", bytes));
  const std::string from_memory = written(pdfbridge::clone_writer(pdfbridge::read_document(path)));
  const pdfbridge::Reader reader = pdfbridge::read_document(path, 0);
  const pdfbridge::Writer copy = pdfbridge::clone_writer(reader);
  pdfbridge::release(reader);
  py::object image = copy.object().attr("pages")[py::int_(0)]["/Resources"]["/XObject"]["/Im0"].attr("get_object")();
  EXPECT_TRUE(pdfbridge::file_span::is_span(pdfbridge::pypdf_private::stored_data(image)));
  const std::string from_file = written(copy);
  EXPECT_NE(from_file.find("BT (page) Tj ET"), std::string::npos);
  EXPECT_NE(from_file.find(pixels), std::string::npos);
  EXPECT_EQ(from_file, from_memory);
}

INSTANTIATE_TEST_SUITE_P(Tables, ReadEitherWay, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "WrongOffsets" : "Right";
                         });

// The copy is the one pypdf's own clone makes, where pypdf asks for an object it has let go of
// again, and for identifiers that were read as text.
struct SameAsPypdfs {
  const char* name;
  std::string catalog_extra;
  std::string trailer_extra;
  friend void PrintTo(const SameAsPypdfs& c, std::ostream* os) { *os << c.name; }
};

class CloneWriter : public testing::TestWithParam<SameAsPypdfs> {
 protected:
  testing_support::ScratchDir dir_;
};

TEST_P(CloneWriter, CopiesAsPypdfsOwnClone) {
  Pdf pdf = one_page(" /Annots [6 0 R]", {"<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /P 5 0 R >>"});
  pdf.catalog_extra = GetParam().catalog_extra;
  pdf.trailer_extra = GetParam().trailer_extra;
  const py::str path = py_path(dir_.write("in.pdf", pdf.bytes()));
  const std::string ours = written(pdfbridge::clone_writer(pdfbridge::read_document(path)));
  py::module_ pypdf = py::module_::import("pypdf");
  py::object theirs = pypdf.attr("PdfWriter")(py::arg("clone_from") = pypdf.attr("PdfReader")(path));
  theirs.attr("pdf_header") = py::bytes("%PDF-1.4");
  py::object file = py::module_::import("io").attr("BytesIO")();
  theirs.attr("write")(file);
  EXPECT_EQ(ours, file.attr("getvalue")().cast<std::string>());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloneWriter,
    testing::Values(
        SameAsPypdfs{"ArraysNameCopiedObjects", "/OpenAction [5 0 R /Fit] /Extra [6 0 R 5 0 R]",
                     " /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]"},
        SameAsPypdfs{"TextIdentifiers", "", " /ID [(first) (second)]"}),
    [](const auto& info) { return std::string(info.param.name); });


// How many objects of the document that `reader` (pypdf's PdfReader or PdfWriter) reads the
// catalog leads to, and how many of them are streams.
std::pair<size_t, size_t> reachable(py::handle document) {
  py::module_ generic = py::module_::import("pypdf.generic");
  py::object reference_type = generic.attr("IndirectObject");
  py::object stream_type = generic.attr("StreamObject");
  std::set<std::pair<long, long>> seen;
  size_t streams = 0;
  std::vector<py::object> pending{document.attr("root_object").attr("indirect_reference")};
  while (!pending.empty()) {
    py::object value = pending.back();
    pending.pop_back();
    if (py::isinstance(value, reference_type)) {
      if (!seen.insert({value.attr("idnum").cast<long>(), value.attr("generation").cast<long>()}).second) continue;
      value = value.attr("get_object")();
      if (py::isinstance(value, stream_type)) ++streams;
    }
    if (py::isinstance<py::dict>(value)) {
      for (auto item : py::reinterpret_borrow<py::dict>(value)) pending.push_back(py::reinterpret_borrow<py::object>(item.second));
    } else if (py::isinstance<py::list>(value)) {
      for (py::handle item : value) pending.push_back(py::reinterpret_borrow<py::object>(item));
    }
  }
  return {seen.size(), streams};
}

std::string stream_of(const std::string& dictionary, const std::string& data = "q Q") {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// `count` objects from 6 on, each made by `object` from the number of the next, the last from 6.
std::vector<std::string> ring(int count, const std::function<std::string(int)>& object) {
  std::vector<std::string> objects;
  objects.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) objects.push_back(object(i + 1 < count ? 7 + i : 6));
  return objects;
}

// Every cycle of references is copied as it stands, each object once: streams that reach
// themselves through their own dictionary's arrays (which pypdf's clone copies anew for every
// array naming them, without end), and chains far longer than pypdf's recursion goes.
TEST_F(Document, CyclesAndLongChainsAreCopiedEachObjectOnce) {
  const auto next = [](int n) { return std::to_string(n) + " 0 R"; };
  struct Case {
    const char* name;
    std::string catalog_extra;
    std::vector<std::string> objects;  // from 6 on
  };
  const Case cases[] = {
      {"stream reaching itself through a dictionary and an array", "/Names << /Dests << /Names [(a) 6 0 R] >> >>",
       {stream_of("/FT << /M [ 6 0 R ] >>")}},
      {"stream reaching itself through an array of its own", "/Foo [6 0 R]", {stream_of("/Self [6 0 R 6 0 R]")}},
      // pypdf's clone of a chain (/Next, /Prev, /N, /V) left such a stream's copy without data.
      {"encoded stream naming itself as /V, under a stream that an array names", "/Foo [6 0 R]",
       {stream_of("/Kids 7 0 R"), stream_of("/V 7 0 R /Filter /ASCIIHexDecode", "30>")}},
      {"ring of streams naming the next in arrays", "/Foo [6 0 R]",
       ring(3000, [&](int n) { return stream_of("/X [[" + next(n) + "]]"); })},
      {"ring of dictionaries", "/Foo 6 0 R", ring(5000, [&](int n) { return "<< /A " + next(n) + " >>"; })},
      {"ring of arrays", "/Foo 6 0 R", ring(5000, [&](int n) { return "[ " + next(n) + " ]"; })},
      {"chain of dictionaries ending in a stream", "/Foo 6 0 R",
       [&] {
         auto objects = ring(4000, [&](int n) { return "<< /A " + next(n) + " >>"; });
         objects.back() = stream_of("/Back [6 0 R]");
         return objects;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pdf pdf = one_page("", {"<< >>"});
    pdf.catalog_extra = c.catalog_extra;
    pdf.objects.pop_back();
    pdf.objects.insert(pdf.objects.end(), c.objects.begin(), c.objects.end());
    const py::str path = write(pdf);
    py::module_ pypdf = py::module_::import("pypdf");
    const auto document = reachable(pypdf.attr("PdfReader")(path));
    pdfbridge::Writer copy = pdfbridge::clone_writer(pdfbridge::read_document(path));
    EXPECT_EQ(reachable(copy.object()), document);
    EXPECT_EQ(py::len(pdfbridge::pypdf_private::writer_objects(copy.object())), document.first + 1);  // and /Info
    py::object written_copy = pypdf.attr("PdfReader")(py::module_::import("io").attr("BytesIO")(py::bytes(written(copy))));
    EXPECT_EQ(reachable(written_copy), document);
  }
}

// An object that is a reference to another (which pypdf 7.3.1 fails to read, with an
// AttributeError), and one that reaches itself so, are refused with pypdf's PdfReadError,
// nothing copied.
TEST_F(Document, ObjectsThatAreReferencesAreRefused) {
  for (const auto& [objects, named] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"7 0 R", "<< /Kind /Named >>"}, "6 0 R"}, {{"6 0 R"}, "6 0 R"}}) {
    SCOPED_TRACE(objects.front());
    Pdf pdf = one_page("", objects);
    pdf.catalog_extra = "/Named 6 0 R";
    try {
      pdfbridge::clone_writer(pdfbridge::read_document(write(pdf)));
      FAIL() << "an object that is a reference was copied";
    } catch (py::error_already_set& e) {
      EXPECT_TRUE(e.matches(py::module_::import("pypdf.errors").attr("PdfReadError"))) << e.what();
      EXPECT_NE(std::string(e.what()).find("the object " + named), std::string::npos) << e.what();
    }
  }
}

// A stream that pypdf gives without data (EncodedStreamObject() holds none until it is given
// some) is refused with pypdf's PdfReadError, nothing copied.
TEST_F(Document, AStreamWithoutDataIsRefused) {
  Pdf pdf = one_page();
  const pdfbridge::Reader reader = pdfbridge::read_document(write(pdf));
  py::module_ generic = py::module_::import("pypdf.generic");
  py::object empty = generic.attr("EncodedStreamObject")();
  empty.attr("indirect_reference") = generic.attr("IndirectObject")(4, 0, reader.object());
  py::dict cache = reader.object().attr("resolved_objects");
  cache[py::make_tuple(0, 4)] = empty;
  try {
    pdfbridge::clone_writer(reader);
    FAIL() << "a stream without data was copied";
  } catch (py::error_already_set& e) {
    EXPECT_TRUE(e.matches(py::module_::import("pypdf.errors").attr("PdfReadError"))) << e.what();
    EXPECT_NE(std::string(e.what()).find("without its data; no copy was written"), std::string::npos) << e.what();
  }
}

}  // namespace
