#include "pdfbridge/object_streams.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pdfbridge/document.h"
#include "pdfbridge/pypdf_private.h"
#include "pdfbridge/protection.h"
#include "testing/support.h"

namespace {

namespace py = pybind11;
using testing_support::Pdf;
using testing_support::pdf_writer;
using testing_support::py_path;

// Each read writes to the same file name, so a test is done with one reader before it asks for the
// next.
class ObjectStreams : public testing_support::PdfFileTest {
 protected:
  // Writes `bytes` as in.pdf and returns a reader of it.
  pdfbridge::Reader read(const std::string& bytes) { return pdfbridge::read_document(py_path(dir_.write("in.pdf", bytes))); }
};

// A one-page document: the catalog (1) and the content (4) on their own, the page tree, the
// page and the information dictionary (2, 3, 6) in an object stream (5), ended by a
// cross-reference stream (7), or as a hybrid file when `ending` is "hybrid".
std::string with_object_stream(const std::string& ending) {
  py::module_ w = pdf_writer();
  py::object pdf = w.attr("PdfFile")(py::bytes("%PDF-1.5"));
  pdf.attr("add")(1, py::bytes("<< /Type /Catalog /Pages 2 0 R >>"));
  pdf.attr("add")(4, py::bytes("<< /Length 5 >>\nstream\nBT ET\nendstream"));
  py::list packed;
  packed.append(py::make_tuple(2, py::bytes("<< /Type /Pages /Kids [3 0 R] /Count 1 >>")));
  packed.append(py::make_tuple(3, py::bytes("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Contents 4 0 R >>")));
  packed.append(py::make_tuple(6, py::bytes("<< /Author (A) >>")));
  pdf.attr("add")(5, w.attr("object_stream")(packed));
  py::dict in_streams;
  // Each value is the object stream's number and the index in it. The indexes must follow the
  // order in which `packed` was filled: 2, 3 and 6 stand at 0, 1 and 2.
  in_streams[py::int_(2)] = py::make_tuple(5, 0);
  in_streams[py::int_(3)] = py::make_tuple(5, 1);
  in_streams[py::int_(6)] = py::make_tuple(5, 2);
  py::bytes trailer("/Root 1 0 R /Info 6 0 R");
  if (ending == "hybrid") {
    pdf.attr("hybrid_table")(7, trailer, in_streams);
  } else {
    pdf.attr("stream_table")(7, trailer, in_streams);
  }
  return pdf.attr("bytes")().cast<std::string>();
}

TEST_F(ObjectStreams, DocumentsThatPackTheirObjectsAreKnown) {
  py::module_ w = pdf_writer();
  // No object is packed here, so the reader's map of packed objects is empty and the answer has to
  // come from the cross-reference stream itself.
  py::object stream_only = w.attr("PdfFile")(py::bytes("%PDF-1.5"));
  stream_only.attr("add")(1, py::bytes("<< /Type /Catalog /Pages 2 0 R >>"));
  stream_only.attr("add")(2, py::bytes("<< /Type /Pages /Kids [] /Count 0 >>"));
  stream_only.attr("stream_table")(3, py::bytes("/Root 1 0 R"));
  const std::pair<const char*, std::string> packing[] = {
      {"object stream and cross-reference stream", with_object_stream("stream")},
      {"hybrid: a table and a cross-reference stream", with_object_stream("hybrid")},
      {"cross-reference stream alone", stream_only.attr("bytes")().cast<std::string>()},
  };
  for (const auto& [name, bytes] : packing) EXPECT_TRUE(pdfbridge::uses_object_streams(read(bytes))) << name;
  Pdf classic;
  // A version that permits object streams does not mean that the file uses them.
  classic.header = "%PDF-1.7";
  EXPECT_FALSE(pdfbridge::uses_object_streams(read(classic.bytes())));
}

TEST_F(ObjectStreams, VersionFromHeaderOrCatalog) {
  struct Case {
    const char* header;
    std::string catalog_extra;
    std::vector<std::string> objects;
    bool allowed;
  };
  // The header or the catalog is enough: /Version /1.3 leaves a 1.4 header too low, while /1.6
  // lifts it. In the sixth case the version is an indirect object, number 4, which has to be
  // resolved. In the last it is a text string, which does not count as a version.
  const Case cases[] = {
      {"%PDF-1.4", "", {}, false},
      {"%PDF-1.5", "", {}, true},
      {"%PDF-2.0", "", {}, true},
      {"%PDF-1.4", "/Version /1.6", {}, true},
      {"%PDF-1.4", "/Version /1.3", {}, false},
      {"%PDF-1.4", "/Version 4 0 R", {"/1.5"}, true},
      {"%PDF-1.4", "/Version (1.5)", {}, false},
  };
  for (const Case& c : cases) {
    Pdf pdf;
    pdf.header = c.header;
    pdf.catalog_extra = c.catalog_extra;
    pdf.objects = c.objects;
    pdfbridge::Writer writer = testing_support::cloned(write(pdf));
    EXPECT_EQ(pdfbridge::allows_object_streams(writer), c.allowed) << c.header << " " << c.catalog_extra;
  }
}

// What a reader of a packed file finds: where each object stands (its object stream, or -1
// when written on its own).
struct Layout {
  std::map<long, long> stream_of;
  std::map<long, size_t> objects_in;  // by object stream
};

Layout layout_of(py::handle reader) {
  Layout layout;
  // pypdf maps the number of a packed object to a pair, the object stream's number and the index;
  // only the first is needed.
  for (auto [number, place] : py::dict(reader.attr("xref_objStm"))) {
    const auto stream = place[py::int_(0)].cast<long>();
    layout.stream_of[number.cast<long>()] = stream;
    ++layout.objects_in[stream];
  }
  // The outer keys of `xref` are generations and the inner ones object numbers. This loop runs
  // last, so a number listed in both maps ends up as -1.
  for (py::handle numbers : py::dict(reader.attr("xref")).attr("values")()) {
    for (py::handle number : numbers) layout.stream_of[number.cast<long>()] = -1;
  }
  return layout;
}

// A document of `count` annotations on one page, each a dictionary of its own with a text.
Pdf annotated(size_t count) {
  Pdf pdf;
  pdf.header = "%PDF-1.6";
  pdf.info = "/Title (A title)";
  pdf.pages = "/Kids [5 0 R] /Count 1";
  std::string annotations;
  // Object 4 is the content and 5 the page, so the annotations start at 6; the loop below appends
  // them in the same order.
  for (size_t i = 0; i < count; ++i) annotations += std::to_string(6 + i) + " 0 R ";
  pdf.objects = {"<< /Length 5 >>\nstream\nBT ET\nendstream",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Contents 4 0 R /Annots [" + annotations + "] >>"};
  for (size_t i = 0; i < count; ++i) {
    pdf.objects.push_back("<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /Contents (note " + std::to_string(i) + ") >>");
  }
  return pdf;
}

// Returns the complete packed file; getvalue gives the whole buffer wherever its position stands.
std::string packed(const pdfbridge::Writer& writer) {
  py::object file = py::module_::import("io").attr("BytesIO")();
  pdfbridge::write_packed(writer, file);
  return file.attr("getvalue")().cast<std::string>();
}

py::object reader_of(const std::string& bytes) {
  return py::module_::import("pypdf").attr("PdfReader")(py::module_::import("io").attr("BytesIO")(py::bytes(bytes)));
}

// The texts of the annotations of the reader's first page.
std::vector<std::string> notes(py::handle reader) {
  std::vector<std::string> texts;
  // The items of /Annots are references, so each is resolved before its text is read.
  for (py::handle annotation : reader.attr("pages")[py::int_(0)]["/Annots"]) {
    texts.push_back(py::str(annotation.attr("get_object")()["/Contents"]));
  }
  return texts;
}

// The file's bytes, then the data of each of its streams that inflates as it stands (without
// decryption): what a search must read to find a text that an object stream compressed.
std::string laid_open(const std::string& bytes) {
  py::dict scope;
  scope["data"] = py::bytes(bytes);
  py::exec(R"(
import re, zlib
parts = [data]
for found in re.finditer(rb"stream\r?\n(.*?)endstream", data, re.S):
    try:
        parts.append(zlib.decompressobj().decompress(found.group(1)))
    except zlib.error:
        pass
opened = b"".join(parts)
)",
           scope);
  return scope["opened"].cast<std::string>();
}

TEST_F(ObjectStreams, EveryObjectButStreamsPackedAtMostSoManyAStream) {
  const size_t annotations = 2 * pdfbridge::kObjectsPerStream + 50;
  py::str path = write(annotated(annotations));
  pdfbridge::Writer writer = testing_support::cloned(path);
  const std::string bytes = packed(writer);
  EXPECT_EQ(bytes.rfind("%PDF-1.6\n%\xE2\xE3\xCF\xD3\n", 0), 0U);
  EXPECT_EQ(bytes.substr(bytes.size() - 6), "%%EOF\n");
  EXPECT_EQ(bytes.find("\nxref\n"), std::string::npos);
  EXPECT_EQ(bytes.find("\ntrailer\n"), std::string::npos);
  // The texts stand compressed in object streams, where a search of the inflated data finds them.
  EXPECT_EQ(bytes.find("note 1"), std::string::npos);
  EXPECT_NE(laid_open(bytes).find("note 1"), std::string::npos);

  py::object copy = reader_of(bytes);
  const Layout layout = layout_of(copy);
  py::object stream_type = py::module_::import("pypdf.generic").attr("StreamObject");
  py::list objects = pdfbridge::pypdf_private::writer_objects(writer.object());
  size_t written = 0;
  for (long number = 1; number <= static_cast<long>(py::len(objects)); ++number) {
    py::object object = objects[py::int_(number - 1)];
    if (object.is_none()) continue;
    ++written;
    ASSERT_EQ(layout.stream_of.count(number), 1U) << number;
    EXPECT_EQ(layout.stream_of.at(number) == -1, py::isinstance(object, stream_type)) << number;
  }
  EXPECT_EQ(layout.objects_in.size(), 3U);
  for (const auto& [stream, count] : layout.objects_in) EXPECT_LE(count, pdfbridge::kObjectsPerStream);

  py::object original = py::module_::import("pypdf").attr("PdfReader")(path);
  EXPECT_EQ(notes(copy), notes(original));
  EXPECT_EQ(py::str(copy.attr("metadata")["/Title"]).cast<std::string>(), "A title");
  EXPECT_EQ(copy.attr("pages")[py::int_(0)].attr("get_contents")().attr("get_data")().cast<std::string>(), "BT ET");
  // What a reader that follows the file's own cross-reference data finds, and nothing else.
  EXPECT_EQ(copy.attr("trailer")["/Size"].cast<size_t>(), py::len(objects) + layout.objects_in.size() + 2);
  EXPECT_GT(written, annotations);
}

TEST_F(ObjectStreams, EncryptedObjectStreamsOpenWithTheEmptyPassword) {
  for (const char* algorithm : {"RC4-40", "RC4-128", "AES-128", "AES-256"}) {
    SCOPED_TRACE(algorithm);
    py::str path = write(annotated(30));
    pdfbridge::Writer writer = testing_support::cloned(path);
    pdfbridge::Protection protection;
    protection.algorithm = algorithm;
    protection.permissions = py::module_::import("pypdf.constants").attr("UserAccessPermissions")(-4);
    pdfbridge::protect(writer, protection);
    const std::string bytes = packed(writer);
    // Encrypted: not even their inflated object streams hold the texts.
    const std::string opened = laid_open(bytes);
    EXPECT_EQ(opened.find("A title"), std::string::npos);
    EXPECT_EQ(opened.find("note 1"), std::string::npos);

    py::object copy = reader_of(bytes);
    ASSERT_TRUE(copy.attr("is_encrypted").cast<bool>());
    copy.attr("decrypt")("");
    const Layout layout = layout_of(copy);
    // The catalog and the encryption dictionary stand on their own.
    EXPECT_EQ(layout.stream_of.at(copy.attr("trailer").attr("raw_get")("/Root").attr("idnum").cast<long>()), -1);
    EXPECT_EQ(layout.stream_of.at(copy.attr("trailer").attr("raw_get")("/Encrypt").attr("idnum").cast<long>()), -1);
    EXPECT_FALSE(layout.objects_in.empty());
    EXPECT_EQ(notes(copy), notes(py::module_::import("pypdf").attr("PdfReader")(path)));
    EXPECT_EQ(py::str(copy.attr("metadata")["/Title"]).cast<std::string>(), "A title");
  }
}


// Links of pages taken from another document (add_page) lead to the copies of their pages, as
// PdfWriter.write makes them lead before it writes (PdfWriter._resolve_links): the packed copy
// writes the same document as pypdf's own table would.
TEST_F(ObjectStreams, LinksOfPagesTakenFromAnotherDocumentLeadToTheirCopies) {
  Pdf pdf;
  pdf.header = "%PDF-1.5";
  pdf.pages = "/Kids [5 0 R 6 0 R] /Count 2";
  pdf.objects = {"<< /Length 5 >>\nstream\nBT ET\nendstream",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Contents 4 0 R /Annots [7 0 R] >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Contents 4 0 R >>",
                 "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /Dest [6 0 R /Fit] >>"};
  py::module_ pypdf = py::module_::import("pypdf");
  py::object source = pypdf.attr("PdfReader")(write(pdf));
  const pdfbridge::Writer writer(pypdf.attr("PdfWriter")());
  for (py::handle page : source.attr("pages")) writer.object().attr("add_page")(page);
  py::object copy = reader_of(packed(writer));
  py::object link = copy.attr("pages")[py::int_(0)]["/Annots"][py::int_(0)].attr("get_object")();
  EXPECT_TRUE(link["/Dest"][py::int_(0)].attr("get_object")().equal(copy.attr("pages")[py::int_(1)]));
  EXPECT_EQ(copy.attr("get_page_number")(link["/Dest"][py::int_(0)].attr("get_object")()).cast<long>(), 1);
}

}  // namespace
