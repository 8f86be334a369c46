#include "pdfbridge/pypdf.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/support.h"

namespace {

namespace py = pybind11;
using testing_support::Pdf;
using testing_support::py_path;
using testing_support::ScratchDir;

std::vector<std::string> texts(const py::list& list) {
  std::vector<std::string> out;
  for (py::handle item : list) out.push_back(py::str(item).cast<std::string>());
  return out;
}

std::string value_text(py::handle info, const char* key) {
  return py::str(pdfbridge::info_value(info, py::str(key))).cast<std::string>();
}

class PypdfBridge : public testing::Test {
 protected:
  py::str write(const Pdf& pdf) { return py_path(dir_.write("in.pdf", pdf.bytes())); }
  ScratchDir dir_;
};

TEST_F(PypdfBridge, ReaderGivesEntriesInFileOrderWithReferencesResolved) {
  Pdf pdf;
  pdf.info = "/Title 4 0 R /Author (Someone) /Producer (maker)";
  pdf.objects = {"(Indirect title)"};
  py::object info = pdfbridge::document_info(pdfbridge::open_reader(write(pdf)));

  EXPECT_EQ(texts(pdfbridge::info_keys(info)),
            (std::vector<std::string>{"/Title", "/Author", "/Producer"}));
  EXPECT_EQ(value_text(info, "/Title"), "Indirect title");
  EXPECT_EQ(value_text(info, "/Author"), "Someone");
}

TEST_F(PypdfBridge, DocumentWithoutInfoHasNoEntries) {
  Pdf pdf;
  pdf.has_info = false;
  py::object info = pdfbridge::document_info(pdfbridge::open_reader(write(pdf)));
  EXPECT_TRUE(info.is_none());
  EXPECT_EQ(py::len(pdfbridge::info_keys(info)), 0U);
}

TEST_F(PypdfBridge, MissingFileRaisesFileNotFoundError) {
  try {
    pdfbridge::open_reader(py_path(dir_.path() / "absent.pdf"));
    FAIL() << "no error for a missing file";
  } catch (py::error_already_set& e) {
    EXPECT_TRUE(e.matches(PyExc_FileNotFoundError));
  }
}

TEST_F(PypdfBridge, WriterSetsEntriesWithoutDisturbingKeysTakenBefore) {
  Pdf pdf;
  pdf.info = "/Author (A) /Title (T) /Producer (P)";
  py::object writer = pdfbridge::clone_writer(write(pdf));
  py::list keys = pdfbridge::info_keys(pdfbridge::document_info(writer));
  for (py::handle k : keys) pdfbridge::set_info_entry(writer, k, py::str(""));
  pdfbridge::set_info_entry(writer, py::str("/Creator"), py::str("new"));

  py::object info = pdfbridge::document_info(writer);
  EXPECT_EQ(texts(pdfbridge::info_keys(info)),
            (std::vector<std::string>{"/Author", "/Title", "/Producer", "/Creator"}));
  EXPECT_EQ(value_text(info, "/Title"), "");
  EXPECT_EQ(value_text(info, "/Creator"), "new");
}

TEST_F(PypdfBridge, WriterWithoutInfoGainsOneWhenAnEntryIsSet) {
  Pdf pdf;
  pdf.has_info = false;
  py::object writer = pdfbridge::clone_writer(write(pdf));
  EXPECT_TRUE(pdfbridge::document_info(writer).is_none());
  pdfbridge::set_info_entry(writer, py::str("/Author"), py::str("e"));
  EXPECT_EQ(value_text(pdfbridge::document_info(writer), "/Author"), "e");
}

std::string written(py::handle writer) {
  py::object file = py::module_::import("io").attr("BytesIO")();
  pdfbridge::write(writer, file);
  return file.attr("getvalue")().cast<std::string>();
}

const pdfbridge::JpegRewrite kKeepJpeg = [](std::string_view) { return std::nullopt; };

// A stripping of the entries `names` from every dictionary, and of nothing else unless asked.
pdfbridge::Stripping removing(std::vector<std::string> names, pdfbridge::JpegRewrite rewrite_jpeg = kKeepJpeg) {
  pdfbridge::Stripping stripping;
  stripping.entries = std::move(names);
  stripping.rewrite_xfa = [](std::string_view) { return std::nullopt; };
  stripping.rewrite_jpeg = std::move(rewrite_jpeg);
  return stripping;
}

TEST_F(PypdfBridge, WrittenCopyKeepsHeaderAndDropsStrippedEntriesAndOrphans) {
  Pdf pdf;
  pdf.header = "%PDF-1.7";
  pdf.info = "/Title 5 0 R";
  pdf.catalog_extra = "/Metadata 4 0 R";
  pdf.objects = {"<< /Type /Metadata /Subtype /XML /Length 9 >>\nstream\nXMP-SECRT\nendstream",
                 "(old title text)"};
  py::object writer = pdfbridge::clone_writer(write(pdf));
  ASSERT_TRUE(pdfbridge::may_leave_unreferenced(pdfbridge::document_info(writer)));
  pdfbridge::set_info_entry(writer, py::str("/Title"), py::str(""));
  EXPECT_TRUE(pdfbridge::strip(writer, removing({"/Metadata"})));
  pdfbridge::drop_unreferenced(writer);

  const std::string bytes = written(writer);
  pdfbridge::close(writer);
  EXPECT_EQ(bytes.rfind("%PDF-1.7\n", 0), 0U);
  EXPECT_EQ(bytes.find("XMP-SECRT"), std::string::npos);
  EXPECT_EQ(bytes.find("old title text"), std::string::npos);
  EXPECT_EQ(bytes.find("/Metadata"), std::string::npos);
}

struct OrphanCase {
  const char* name;
  bool has_info;
  const char* info;
  bool possible;
  friend void PrintTo(const OrphanCase& c, std::ostream* os) { *os << c.name; }
};

class MayLeaveUnreferenced : public testing::TestWithParam<OrphanCase> {};

TEST_P(MayLeaveUnreferenced, OnlyWhenInfoValuesHoldObjects) {
  ScratchDir dir;
  Pdf pdf;
  pdf.has_info = GetParam().has_info;
  pdf.info = GetParam().info;
  pdf.objects = {"(referenced text)"};
  py::object writer = pdfbridge::clone_writer(py_path(dir.write("in.pdf", pdf.bytes())));
  EXPECT_EQ(pdfbridge::may_leave_unreferenced(pdfbridge::document_info(writer)), GetParam().possible);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MayLeaveUnreferenced,
    testing::Values(OrphanCase{"DirectValues", true, "/Author (A) /Count 3 /Trapped /True", false},
                    OrphanCase{"NoInfo", false, "", false},
                    OrphanCase{"IndirectValue", true, "/Title 4 0 R", true},
                    OrphanCase{"ArrayWithReference", true, "/Extra [1 4 0 R]", true},
                    OrphanCase{"DictionaryValue", true, "/Extra << /A 1 >>", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Object 4 is a page, 5 an annotation on it.
struct SharedCase {
  const char* name;
  const char* info_object;
  const char* annotation;
  bool shared;
  friend void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.name; }
};

class InfoIsShared : public testing::TestWithParam<SharedCase> {};

TEST_P(InfoIsShared, WhenAnotherPartOfTheDocumentIsTheSameObject) {
  ScratchDir dir;
  Pdf pdf;
  pdf.info = "/Author (A) /Self 3 0 R";
  pdf.info_object = GetParam().info_object;
  pdf.pages = "/Kids [4 0 R] /Count 1";
  pdf.objects = {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [5 0 R] >>",
                 std::string("<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] ") +
                     GetParam().annotation + " >>"};
  py::object writer = pdfbridge::clone_writer(py_path(dir.write("in.pdf", pdf.bytes())));
  EXPECT_EQ(pdfbridge::info_is_shared(writer), GetParam().shared);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InfoIsShared,
    testing::Values(SharedCase{"OwnObjectReferringToItself", "3 0 R", "", false},
                    SharedCase{"Catalog", "1 0 R", "", true},
                    SharedCase{"PageTree", "2 0 R", "", true},
                    SharedCase{"Page", "4 0 R", "", true},
                    SharedCase{"ReferredToFromAnAnnotation", "3 0 R", "/Data [3 0 R]", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PypdfBridge, DetachedInfoHasTheSameEntriesAndLeavesThePageTreeAlone) {
  Pdf pdf;
  pdf.info_object = "2 0 R";
  pdf.pages = "/Kids [4 0 R] /Count 1 /Author (A)";
  pdf.objects = {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"};
  py::object writer = pdfbridge::clone_writer(write(pdf));
  pdfbridge::detach_info(writer);
  ASSERT_FALSE(pdfbridge::info_is_shared(writer));

  py::list keys = pdfbridge::info_keys(pdfbridge::document_info(writer));
  EXPECT_EQ(texts(keys), (std::vector<std::string>{"/Type", "/Kids", "/Count", "/Author"}));
  for (py::handle k : keys) pdfbridge::set_info_entry(writer, k, py::str(""));

  py::object reread = pdfbridge::open_reader(
      py_path(dir_.write("out.pdf", written(writer))));
  EXPECT_EQ(py::len(reread.attr("pages")), 1U);
  EXPECT_EQ(value_text(pdfbridge::document_info(reread), "/Count"), "");
}

TEST_F(PypdfBridge, StripRemovesNamedEntriesAtAnyDepthButNotFromTheInfo) {
  Pdf pdf;
  pdf.info = "/Author (A) /PieceInfo (kept in the info)";
  pdf.catalog_extra = "/Metadata 4 0 R /PieceInfo << /Illustrator << /Private 5 0 R >> >>";
  pdf.pages = "/Kids [6 0 R] /Count 1";
  pdf.objects = {
      "<< /Length 3 >>\nstream\nxmp\nendstream",
      "(ILLUSTRATOR-PRIVATE)",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /LastModified (D:2020) "
      "/Resources << /Properties << /MC0 << /Metadata 4 0 R /Name (kept) >> >> >> "
      "/Extra [[<< /PTEX.FileName (figure.pdf) >>]] >>",
  };
  py::object writer = pdfbridge::clone_writer(write(pdf));
  EXPECT_TRUE(pdfbridge::strip(writer, removing({"/Metadata", "/PieceInfo", "/LastModified", "/PTEX.FileName"})));
  pdfbridge::drop_unreferenced(writer);
  const std::string bytes = written(writer);

  for (const char* gone : {"/Metadata", "/LastModified", "/PTEX.FileName", "ILLUSTRATOR-PRIVATE",
                           "figure.pdf", "xmp\n"}) {
    EXPECT_EQ(bytes.find(gone), std::string::npos) << gone;
  }
  EXPECT_NE(bytes.find("/PieceInfo (kept in the info)"), std::string::npos);
  EXPECT_NE(bytes.find("/Name (kept)"), std::string::npos);
  EXPECT_FALSE(pdfbridge::strip(writer, removing({"/Metadata", "/PieceInfo"})));
}

TEST_F(PypdfBridge, StripRemovesUsageEntriesOfOptionalContentOnly) {
  Pdf pdf;
  pdf.catalog_extra =
      "/OCProperties << /OCGs [4 0 R 5 0 R] /D << /ON [4 0 R 5 0 R] >> >> "
      "/Other << /CreatorInfo (NOTAUSAGE) >>";
  pdf.objects = {
      "<< /Type /OCG /Name (Direct) /Usage << /CreatorInfo << /Creator (APPONE) /Subtype /Artwork >> "
      "/Print << /PrintState /ON >> >> >>",
      "<< /Type /OCG /Name (Indirect) /Usage 6 0 R >>",
      "<< /CreatorInfo 7 0 R /View << /ViewState /OFF >> >>",
      "<< /Creator (APPTWO) /Subtype /Technical >>",
  };
  py::object writer = pdfbridge::clone_writer(write(pdf));
  pdfbridge::Stripping stripping = removing({});
  stripping.usage_entries = {"/CreatorInfo"};
  EXPECT_TRUE(pdfbridge::strip(writer, stripping));
  pdfbridge::drop_unreferenced(writer);
  const std::string bytes = written(writer);

  for (const char* gone : {"APPONE", "APPTWO", "/Artwork", "/Technical"}) {
    EXPECT_EQ(bytes.find(gone), std::string::npos) << gone;
  }
  for (const char* kept : {"/Name (Direct)", "/Name (Indirect)", "/PrintState /ON", "/ViewState /OFF",
                           "/CreatorInfo (NOTAUSAGE)"}) {
    EXPECT_NE(bytes.find(kept), std::string::npos) << kept;
  }
}

TEST_F(PypdfBridge, StripRemovesTheXfaPacketFromAnArrayKeepingTheOthers) {
  Pdf pdf;
  pdf.catalog_extra = "/AcroForm << /Fields [] /XFA 4 0 R >>";
  pdf.objects = {
      "[(preamble) 5 0 R 9 0 R 6 0 R (template) 7 0 R (postamble) 8 0 R]",
      "<< /Length 8 >>\nstream\n<xdp:xdp>\nendstream",
      "<< /Length 20 >>\nstream\n<x:xmpmeta>FORMTITLE\nendstream",
      "<< /Length 11 >>\nstream\n<template/>\nendstream",
      "<< /Length 10 >>\nstream\n</xdp:xdp>\nendstream",
      "(xmpmeta)",
  };
  py::object writer = pdfbridge::clone_writer(write(pdf));
  pdfbridge::Stripping stripping = removing({});
  stripping.xfa_packet = "xmpmeta";
  EXPECT_TRUE(pdfbridge::strip(writer, stripping));
  pdfbridge::drop_unreferenced(writer);
  const std::string bytes = written(writer);

  EXPECT_EQ(bytes.find("FORMTITLE"), std::string::npos);
  EXPECT_EQ(bytes.find("(xmpmeta)"), std::string::npos);
  py::list xfa = writer.attr("root_object")["/AcroForm"]["/XFA"];
  ASSERT_EQ(py::len(xfa), 6U);
  std::vector<std::string> names;
  for (size_t i = 0; i < 6; i += 2) names.push_back(py::str(xfa[i]));
  EXPECT_EQ(names, (std::vector<std::string>{"preamble", "template", "postamble"}));
  EXPECT_EQ(xfa[3].attr("get_object")().attr("get_data")().cast<std::string>(), "<template/>");
}

TEST_F(PypdfBridge, StripRewritesAnXfaStreamAndCompressesItAgain) {
  Pdf pdf;
  pdf.catalog_extra = "/AcroForm << /Fields [] /XFA 4 0 R >> /Plain 5 0 R";
  py::module_ zlib = py::module_::import("zlib");
  const std::string xml = "<xdp><x:xmpmeta>FORM-AUTHOR</x:xmpmeta><template/></xdp>";
  const auto compressed = zlib.attr("compress")(py::bytes(xml)).cast<std::string>();
  pdf.objects = {
      "<< /Filter /FlateDecode /Length " + std::to_string(compressed.size()) + " >>\nstream\n" + compressed +
          "\nendstream",
      "<< /Length 3 >>\nstream\nxyz\nendstream",
  };
  py::object writer = pdfbridge::clone_writer(write(pdf));
  pdfbridge::Stripping stripping = removing({});
  std::vector<std::string> seen;
  stripping.rewrite_xfa = [&](std::string_view data) {
    seen.emplace_back(data);
    return std::optional<std::string>("<xdp><template/></xdp>");
  };
  pdfbridge::strip(writer, stripping);
  EXPECT_EQ(seen, std::vector<std::string>{xml});

  py::object stream = writer.attr("root_object")["/AcroForm"]["/XFA"].attr("get_object")();
  EXPECT_EQ(py::str(stream["/Filter"]).cast<std::string>(), "/FlateDecode");
  EXPECT_EQ(stream.attr("get_data")().cast<std::string>(), "<xdp><template/></xdp>");
  const std::string bytes = written(writer);
  py::object copy = py::module_::import("pypdf").attr("PdfReader")(
      py::module_::import("io").attr("BytesIO")(py::bytes(bytes)));
  EXPECT_EQ(copy.attr("root_object")["/AcroForm"]["/XFA"].attr("get_object")().attr("get_data")().cast<std::string>(),
            "<xdp><template/></xdp>");
}

TEST_F(PypdfBridge, StripRewritesStreamsWhoseOnlyFilterIsDctDecode) {
  Pdf pdf;
  pdf.objects = {
      "<< /Subtype /Image /Filter /DCTDecode /Length 4 >>\nstream\nJPG1\nendstream",
      "<< /Subtype /Image /Filter [/DCTDecode] /Length 4 >>\nstream\nJPG2\nendstream",
      "<< /Subtype /Image /Filter [/FlateDecode /DCTDecode] /Length 4 >>\nstream\nJPG3\nendstream",
      "<< /Subtype /Image /Filter /FlateDecode /Length 4 >>\nstream\nJPG4\nendstream",
  };
  pdf.catalog_extra = "/Images [4 0 R 5 0 R 6 0 R 7 0 R]";
  py::object writer = pdfbridge::clone_writer(write(pdf));
  std::vector<std::string> seen;
  EXPECT_FALSE(pdfbridge::strip(writer, removing({"/Metadata"}, [&](std::string_view jpeg) {
    seen.emplace_back(jpeg);
    return std::optional<std::string>(std::string(jpeg) + "-stripped");
  })));
  EXPECT_EQ(seen, (std::vector<std::string>{"JPG1", "JPG2"}));

  const std::string bytes = written(writer);
  EXPECT_NE(bytes.find("/Length 13\n>>\nstream\nJPG1-stripped\nendstream"), std::string::npos);
  EXPECT_NE(bytes.find("stream\nJPG3\nendstream"), std::string::npos);
}

TEST_F(PypdfBridge, RenewedFileIdentifierSharesNothingWithTheOld) {
  Pdf pdf;
  pdf.trailer_extra = " /ID [<00112233445566778899aabbccddeeff> <ffeeddccbbaa99887766554433221100>]";
  py::object writer = pdfbridge::clone_writer(write(pdf));
  pdfbridge::renew_file_identifier(writer);
  py::object reread = pdfbridge::open_reader(py_path(dir_.write("out.pdf", written(writer))));
  py::list id = reread.attr("trailer")["/ID"];
  ASSERT_EQ(id.size(), 2U);
  for (py::handle half : id) {
    const auto bytes = half.attr("original_bytes").cast<std::string>();
    EXPECT_EQ(bytes.size(), 16U);
    EXPECT_NE(bytes, "\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff");
    EXPECT_NE(bytes, "\xff\xee\xdd\xcc\xbb\xaa\x99\x88\x77\x66\x55\x44\x33\x22\x11\x00");
  }
}

// Object 4 is a page using the resources `resources`; `objects` follow from 5 on.
struct ReadingCase {
  const char* name;
  const char* resources;
  std::vector<std::string> objects;
  bool whole;
  friend void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }
};

class RequireReadWhole : public testing::TestWithParam<ReadingCase> {};

TEST_P(RequireReadWhole, RefusesOnlyWhatPypdfMisread) {
  ScratchDir dir;
  Pdf pdf;
  pdf.pages = "/Kids [4 0 R] /Count 1";
  pdf.objects = {std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << ") +
                 GetParam().resources + " >> >>"};
  pdf.objects.insert(pdf.objects.end(), GetParam().objects.begin(), GetParam().objects.end());
  py::object writer = pdfbridge::clone_writer(py_path(dir.write("in.pdf", pdf.bytes())));
  if (GetParam().whole) {
    EXPECT_NO_THROW(pdfbridge::require_read_whole(writer, false));
    return;
  }
  try {
    pdfbridge::require_read_whole(writer, false);
    FAIL() << "a misread document passed";
  } catch (py::error_already_set& e) {
    EXPECT_TRUE(e.matches(py::module_::import("pypdf.errors").attr("PdfReadError")));
    EXPECT_NE(std::string(e.what()).find("so the copy would lose"), std::string::npos) << e.what();
  }
}

const std::string kImage =
    "<< /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
    "/Length 1 >>\nstream\n\x80\nendstream";

INSTANTIATE_TEST_SUITE_P(
    Cases, RequireReadWhole,
    testing::Values(
        ReadingCase{"ImageStream", "/XObject << /Im1 5 0 R >>", {kImage}, true},
        ReadingCase{"NullAndMissingImages", "/XObject << /Im1 null /Im2 9 0 R >>", {}, true},
        ReadingCase{"IndirectXObjectDictionary", "/XObject 5 0 R", {"<< /Im1 6 0 R >>", kImage}, true},
        ReadingCase{"NulInsideTextStrings", "/Properties << /P0 << /Text (a\\000b) /U <FEFF0000> >> >>",
                    {}, true},
        ReadingCase{"ImageReadAsDictionary", "/XObject << /Im1 5 0 R >>",
                    {"<< /Subtype /Image /Width 1 /Height 1 /Length 1 >>"}, false},
        ReadingCase{"DirectDictionaryAsImage", "/XObject << /Fm1 << /Subtype /Form >> >>", {}, false},
        ReadingCase{"NulInANameValue", "/ColorSpace << /CS0 [/Indexed /DeviceRGB#00255 1 <000000ffffff>] >>",
                    {}, false},
        ReadingCase{"NulInAKey", "/Font << /F#001 << /Type /Font >> >>", {}, false},
        ReadingCase{"CrossReferenceStreamAsAFont", "/Font << /F1 5 0 R >>",
                    {"<< /Type /XRef /Size 1 /W [1 1 1] /Length 0 >>\nstream\n\nendstream"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PypdfBridge, AttachmentsAreRefusedOnlyWhenPypdfCannotDecryptThem) {
  Pdf pdf;
  pdf.catalog_extra =
      "/Names << /EmbeddedFiles << /Names [(a.txt) << /Type /Filespec /F (a.txt) /EF << /F 4 0 R >> >>] >> >>";
  pdf.objects = {"<< /Type /EmbeddedFile /Length 5 >>\nstream\nnotes\nendstream"};
  py::object writer = pdfbridge::clone_writer(write(pdf));
  EXPECT_NO_THROW(pdfbridge::require_read_whole(writer, false));
  EXPECT_THROW(pdfbridge::require_read_whole(writer, true), py::error_already_set);
}

}  // namespace
