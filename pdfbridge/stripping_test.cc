/*
 * Builds small PDFs from literal objects, clones each into a writer, strips it and checks the
 * result. A test describes what to remove with removing(), then strip() runs the walk and the
 * delayed changes. Where orphans matter, drop_unreferenced() follows before the copy is written,
 * because stripping cuts references while the objects they led to stay in the writer. Checks
 * search the written bytes for marker texts, inspect the writer's own objects, or read the bytes
 * back with pypdf. Literal objects are numbered from 4, so the first entry of `objects` is what "4
 * 0 R" refers to.
 */
#include "pdfbridge/stripping.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "pdfbridge/document.h"
#include "pdfbridge/info.h"
#include "pdfbridge/unreferenced.h"
#include "pdfbridge/walk.h"
#include "testing/support.h"

namespace {

namespace py = pybind11;
using testing_support::Pdf;
using testing_support::py_path;
using testing_support::written;

// Inside the tests the plain name means this fixture, so the settings struct has to be written
// pdfbridge::Stripping.
class Stripping : public testing_support::PdfFileTest {};

// Returning nullopt keeps an image as it is, so tests that are not about JPEG see their streams
// unchanged.
const pdfbridge::JpegRewrite kKeepJpeg = [](std::string_view) { return std::nullopt; };

// A stripping of the entries `names` from every dictionary, and of nothing else unless asked.
pdfbridge::Stripping removing(std::vector<std::string> names, pdfbridge::JpegRewrite rewrite_jpeg = kKeepJpeg) {
  // Fields not set below keep their defaults; a test fills in the ones it is about before calling
  // strip().
  pdfbridge::Stripping stripping;
  stripping.entries = std::move(names);
  stripping.rewrite_xfa = [](std::string_view) { return std::nullopt; };
  stripping.rewrite_jpeg = std::move(rewrite_jpeg);
  return stripping;
}

// Runs a Stripper alone over every object; returns whether it removed something.
bool strip(pdfbridge::Writer& writer, const pdfbridge::Stripping& stripping) {
  plain::Findings findings(true);
  // The stripper keeps a reference to `stripping`. A temporary from removing() passed straight to
  // strip() is still valid, since it lives until the full expression of the call ends.
  pdfbridge::Stripper stripper(writer, stripping, findings);
  pdfbridge::walk_objects(writer, stripper);
  // Usage dictionaries, XFA forms, thread information and the catalog's name trees are changed
  // only here, so without this call after the walk those tests would find their markers still in
  // place.
  stripper.finish();
  // Read after finish(), which can itself remove entries and packets.
  return stripper.removed();
}

TEST_F(Stripping, WrittenCopyKeepsHeaderAndDropsStrippedEntriesAndOrphans) {
  Pdf pdf;
  pdf.header = "%PDF-1.7";
  // The title is a reference, so replacing it with a direct string leaves object 5 with nothing
  // pointing at it. That is the second orphan of this test, next to the metadata stream.
  pdf.info = "/Title 5 0 R";
  pdf.catalog_extra = "/Metadata 4 0 R";
  pdf.objects = {"<< /Type /Metadata /Subtype /XML /Length 9 >>\nstream\nXMP-SECRT\nendstream",
                 "(old title text)"};
  pdfbridge::Writer writer = testing_support::cloned(write(pdf));
  // Asked before the title is replaced, while the information still refers to an object of its
  // own.
  ASSERT_TRUE(pdfbridge::may_leave_unreferenced(pdfbridge::document_info(writer)));
  pdfbridge::set_info_entry(writer, py::str("/Title"), py::str(""));
  EXPECT_TRUE(strip(writer, removing({"/Metadata"})));
  // Both the metadata stream and the old title text are still objects of the writer at this point;
  // the searches below depend on their being dropped first.
  pdfbridge::drop_unreferenced(writer);

  const std::string bytes = written(writer);
  pdfbridge::close(writer);
  // Searching backwards from position 0 can match only at the start, so this tests that the copy
  // begins with the source's version header.
  EXPECT_EQ(bytes.rfind("%PDF-1.7\n", 0), 0U);
  EXPECT_EQ(bytes.find("XMP-SECRT"), std::string::npos);
  EXPECT_EQ(bytes.find("old title text"), std::string::npos);
  EXPECT_EQ(bytes.find("/Metadata"), std::string::npos);
}

TEST_F(Stripping, StripRemovesNamedEntriesAtAnyDepthButNotFromTheInfo) {
  Pdf pdf;
  // The information has a /PieceInfo too, the same key that is stripped elsewhere, to show that
  // the pass leaves this one dictionary to its caller.
  pdf.info = "/Author (A) /PieceInfo (kept in the info)";
  pdf.catalog_extra = "/Metadata 4 0 R /PieceInfo << /Illustrator << /Private 5 0 R >> >>";
  pdf.pages = "/Kids [6 0 R] /Count 1";
  // The keys sit at different depths: directly on the page, in a property list inside its
  // resources, and in a dictionary within two nested arrays.
  pdf.objects = {
      "<< /Length 3 >>\nstream\nxmp\nendstream",
      "(ILLUSTRATOR-PRIVATE)",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /LastModified (D:2020) "
      "/Resources << /Properties << /MC0 << /Metadata 4 0 R /Name (kept) >> >> >> "
      "/Extra [[<< /PTEX.FileName (figure.pdf) >>]] >>",
  };
  pdfbridge::Writer writer = testing_support::cloned(write(pdf));
  EXPECT_TRUE(strip(writer, removing({"/Metadata", "/PieceInfo", "/LastModified", "/PTEX.FileName"})));
  pdfbridge::drop_unreferenced(writer);
  const std::string bytes = written(writer);

  for (const char* gone : {"/Metadata", "/LastModified", "/PTEX.FileName", "ILLUSTRATOR-PRIVATE",
                           "figure.pdf", "xmp\n"}) {
    EXPECT_EQ(bytes.find(gone), std::string::npos) << gone;
  }
  EXPECT_NE(bytes.find("/PieceInfo (kept in the info)"), std::string::npos);
  EXPECT_NE(bytes.find("/Name (kept)"), std::string::npos);
  // A second pass finds nothing: the /PieceInfo still present belongs to the information and does
  // not count as a removal.
  EXPECT_FALSE(strip(writer, removing({"/Metadata", "/PieceInfo"})));
}

TEST_F(Stripping, StripRemovesUsageEntriesOfOptionalContentOnly) {
  Pdf pdf;
  // The /CreatorInfo under /Other has the right name but no layer's /Usage leads to it, so it has
  // to survive.
  pdf.catalog_extra =
      "/OCProperties << /OCGs [4 0 R 5 0 R] /D << /ON [4 0 R 5 0 R] >> >> "
      "/Other << /CreatorInfo (NOTAUSAGE) >>";
  // One layer holds its usage directly, the other through object 6, whose /CreatorInfo is again a
  // reference, to object 7. Both ways of reaching the entry are covered.
  pdf.objects = {
      "<< /Type /OCG /Name (Direct) /Usage << /CreatorInfo << /Creator (APPONE) /Subtype /Artwork >> "
      "/Print << /PrintState /ON >> >> >>",
      "<< /Type /OCG /Name (Indirect) /Usage 6 0 R >>",
      "<< /CreatorInfo 7 0 R /View << /ViewState /OFF >> >>",
      "<< /Creator (APPTWO) /Subtype /Technical >>",
  };
  pdfbridge::Writer writer = testing_support::cloned(write(pdf));
  pdfbridge::Stripping stripping = removing({});
  stripping.usage_entries = {"/CreatorInfo"};
  EXPECT_TRUE(strip(writer, stripping));
  pdfbridge::drop_unreferenced(writer);
  const std::string bytes = written(writer);

  for (const char* gone : {"APPONE", "APPTWO", "/Artwork", "/Technical"}) {
    EXPECT_EQ(bytes.find(gone), std::string::npos) << gone;
  }
  // The print and view states show that only the named entry goes, not the usage dictionary around
  // it.
  for (const char* kept : {"/Name (Direct)", "/Name (Indirect)", "/PrintState /ON", "/ViewState /OFF",
                           "/CreatorInfo (NOTAUSAGE)"}) {
    EXPECT_NE(bytes.find(kept), std::string::npos) << kept;
  }
}

TEST_F(Stripping, StripRemovesNameTreesContentSetIdsAndThreadInformation) {
  // The first variant keeps a /Dests tree beside the stripped ones; the second holds nothing else,
  // so its dictionary ends up empty.
  const char* name_trees[] = {"/IDS 4 0 R /URLS 4 0 R /Dests << /Names [(kept) [6 0 R /Fit]] >>",
                              "/IDS 4 0 R /URLS 4 0 R"};
  for (const char* names : name_trees) {
    SCOPED_TRACE(names);
    Pdf pdf;
    // One thread is an object holding its information directly, the other a direct dictionary
    // whose information is object 8.
    pdf.catalog_extra = std::string("/Names << ") + names + " >> /Threads [5 0 R << /I 8 0 R >>]";
    pdf.pages = "/Kids [6 0 R] /Count 1";
    // The page's /ID is a string and goes; the annotation's is a string too, but an annotation is
    // neither a page nor an XObject, so it stays.
    const std::string page =
        "<< /Type /Page /Parent 2 0 R /ID <0a0b> /Resources << /XObject << /A 9 0 R /B 10 0 R /C 11 0 R >> >> "
        "/Annots [<< /ID (NOTAPAGE) >>] >>";
    const std::string image =
        "<< /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /ID (GONEIMAGEID) "
        "/Length 1 >>\nstream\n\x80\nendstream";
    // Object 7, the content set, is reached only through the name tree in object 4, so it
    // disappears once /IDS and /URLS are gone. Object 10 has a number as /ID, which is kept
    // because only strings are taken for content set identifiers.
    pdf.objects = {
        "<< /Names [<0a0b> 7 0 R] >>",
        "<< /I << /Title (Kept title) /Author (GONEAUTHOR) >> >>",
        page,
        "<< /Type /SpiderContentSet /S /SPS /T (GONETITLE) >>",
        "<< /Title (Second title) /CreationDate (GONEDATE) >>",
        "<< /Subtype /Form /ID (GONEFORMID) /Length 0 >>\nstream\n\nendstream",
        "<< /Subtype /Form /ID 42 /Length 0 >>\nstream\n\nendstream",
        image,
    };
    pdfbridge::Writer writer = testing_support::cloned(write(pdf));
    pdfbridge::Stripping stripping = removing({});
    stripping.name_trees = {"/IDS", "/URLS"};
    stripping.content_set_id = "/ID";
    stripping.thread_information_kept = {"/Title"};
    EXPECT_TRUE(strip(writer, stripping));
    pdfbridge::drop_unreferenced(writer);
    const std::string bytes = written(writer);

    for (const char* gone : {"/IDS", "/URLS", "GONETITLE", "GONEAUTHOR", "GONEDATE", "GONEFORMID", "GONEIMAGEID",
                             "<0a0b>"}) {
      EXPECT_EQ(bytes.find(gone), std::string::npos) << gone;
    }
    for (const char* kept : {"(Kept title)", "(Second title)", "/ID (NOTAPAGE)", "/ID 42"}) {
      EXPECT_NE(bytes.find(kept), std::string::npos) << kept;
    }
    // A name dictionary left empty goes from the catalog.
    const bool other_trees = std::string(names).find("/Dests") != std::string::npos;
    // True for the variant with /Dests, false for the other.
    EXPECT_EQ(writer.object().attr("root_object").contains("/Names"), other_trees);
  }
}

TEST_F(Stripping, StripRemovesTheXfaPacketFromAnArrayRewritesThePrologPacketAndKeepsTheOthers) {
  Pdf pdf;
  pdf.catalog_extra = "/AcroForm << /Fields [] /XFA 4 0 R >>";
  // The name of the removed packet is itself a reference, to object 9, so the pass has to resolve
  // names before comparing them.
  pdf.objects = {
      "[(preamble) 5 0 R 9 0 R 6 0 R (template) 7 0 R (postamble) 8 0 R]",
      "<< /Length 8 >>\nstream\n<xdp:xdp>\nendstream",
      "<< /Length 20 >>\nstream\n<x:xmpmeta>FORMTITLE\nendstream",
      "<< /Length 11 >>\nstream\n<template/>\nendstream",
      "<< /Length 10 >>\nstream\n</xdp:xdp>\nendstream",
      "(xmpmeta)",
  };
  pdfbridge::Writer writer = testing_support::cloned(write(pdf));
  pdfbridge::Stripping stripping = removing({});
  stripping.xfa_packet = "xmpmeta";
  stripping.xfa_prolog_packet = "preamble";
  std::vector<std::string> seen;
  stripping.rewrite_xfa_prolog = [&](std::string_view data) {
    seen.emplace_back(data);
    return std::optional<std::string>("<xdp:xdp a='b'>");
  };
  EXPECT_TRUE(strip(writer, stripping));
  // The prolog rewrite runs once, on the preamble's data, and is not given the template or
  // postamble.
  EXPECT_EQ(seen, std::vector<std::string>{"<xdp:xdp>"});
  pdfbridge::drop_unreferenced(writer);
  const std::string bytes = written(writer);

  EXPECT_EQ(bytes.find("FORMTITLE"), std::string::npos);
  EXPECT_EQ(bytes.find("(xmpmeta)"), std::string::npos);
  py::list xfa = writer.object().attr("root_object")["/AcroForm"]["/XFA"];
  // Four name and stream pairs make 8 elements; removing one pair leaves 6, with names at even
  // indexes and streams at odd ones.
  ASSERT_EQ(py::len(xfa), 6U);
  std::vector<std::string> names;
  for (size_t i = 0; i < 6; i += 2) names.push_back(py::str(xfa[i]));
  EXPECT_EQ(names, (std::vector<std::string>{"preamble", "template", "postamble"}));
  EXPECT_EQ(xfa[1].attr("get_object")().attr("get_data")().cast<std::string>(), "<xdp:xdp a='b'>");
  EXPECT_EQ(xfa[3].attr("get_object")().attr("get_data")().cast<std::string>(), "<template/>");
}

TEST_F(Stripping, StripRewritesAnXfaStreamAndCompressesItAgain) {
  Pdf pdf;
  // /Plain leads to an ordinary stream outside the form, which must not reach the XFA rewrite.
  pdf.catalog_extra = "/AcroForm << /Fields [] /XFA 4 0 R >> /Plain 5 0 R";
  py::module_ zlib = py::module_::import("zlib");
  const std::string xml = "<xdp><x:xmpmeta>FORM-AUTHOR</x:xmpmeta><template/></xdp>";
  const auto compressed = zlib.attr("compress")(py::bytes(xml)).cast<std::string>();
  pdf.objects = {
      "<< /Filter /FlateDecode /Length " + std::to_string(compressed.size()) + " >>\nstream\n" + compressed +
          "\nendstream",
      "<< /Length 3 >>\nstream\nxyz\nendstream",
  };
  pdfbridge::Writer writer = testing_support::cloned(write(pdf));
  pdfbridge::Stripping stripping = removing({});
  std::vector<std::string> seen;
  stripping.rewrite_xfa = [&](std::string_view data) {
    seen.emplace_back(data);
    return std::optional<std::string>("<xdp><template/></xdp>");
  };
  strip(writer, stripping);
  // The callback gets the decompressed XML, and only that of the form.
  EXPECT_EQ(seen, std::vector<std::string>{xml});

  py::object stream = writer.object().attr("root_object")["/AcroForm"]["/XFA"].attr("get_object")();
  EXPECT_EQ(py::str(stream["/Filter"]).cast<std::string>(), "/FlateDecode");
  EXPECT_EQ(stream.attr("get_data")().cast<std::string>(), "<xdp><template/></xdp>");
  const std::string bytes = written(writer);
  // Reading the written bytes afresh shows that the stored data, its filter and its length agree
  // in the file, not just in the writer's objects.
  py::object copy = py::module_::import("pypdf").attr("PdfReader")(
      py::module_::import("io").attr("BytesIO")(py::bytes(bytes)));
  EXPECT_EQ(copy.attr("root_object")["/AcroForm"]["/XFA"].attr("get_object")().attr("get_data")().cast<std::string>(),
            "<xdp><template/></xdp>");
}

TEST_F(Stripping, StripRewritesJpegStreamsBehindFiltersItAppliesAgain) {
  const auto deflated = [](const std::string& data) {
    return py::module_::import("zlib").attr("compress")(py::bytes(data)).cast<std::string>();
  };
  const auto image = [](const std::string& filter, const std::string& data) {
    return "<< /Subtype /Image /Filter " + filter + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
  };
  Pdf pdf;
  // Object 4 + n is element n of /Images and carries JPG(n + 1): object 8, for instance, is
  // element 4 and holds JPG5.
  pdf.objects = {
      image("/DCTDecode", "JPG1"),
      image("[/DCTDecode]", "JPG2"),
      // Not Flate data: a lenient decoder's empty or partial JPEG is never written back.
      image("[/FlateDecode /DCTDecode]", "JPG3"),
      image("/FlateDecode", "JPG4"),
      image("[/FlateDecode /DCTDecode]", deflated("JPG5")),
      image("[/ASCIIHexDecode /FlateDecode /DCTDecode]",
            py::module_::import("binascii").attr("hexlify")(py::bytes(deflated("JPG6"))).cast<std::string>() + ">"),
      image("[/ASCII85Decode /DCTDecode]", "8l/#:~>"),  // JPG7
      // A predictor would not be applied again.
      std::string("<< /Subtype /Image /Filter [/FlateDecode /DCTDecode] /DecodeParms [<< /Predictor 12 >> null] ") +
          "/Length 12 >>\nstream\nJPG8-encoded\nendstream",
  };
  pdf.catalog_extra = "/Images [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R]";
  pdfbridge::Writer writer = testing_support::cloned(write(pdf));
  std::vector<std::string> seen;
  // The result is false although images are rewritten: removed() reports entries and packets, and
  // no object here has /Metadata.
  EXPECT_FALSE(strip(writer, removing({"/Metadata"}, [&](std::string_view jpeg) {
    seen.emplace_back(jpeg);
    return std::optional<std::string>(std::string(jpeg) + "-stripped");
  })));
  // JPG3 does not decode, JPG4 ends in a filter other than /DCTDecode and JPG8 has a predictor, so
  // none of these is offered to the rewrite.
  EXPECT_EQ(seen, (std::vector<std::string>{"JPG1", "JPG2", "JPG5", "JPG6", "JPG7"}));

  const std::string bytes = written(writer);
  // The stream's length follows its new data, whatever the layout of the dictionary.
  EXPECT_TRUE(std::regex_search(bytes, std::regex(R"(/Length 13\s*>>\s*stream\r?\nJPG1-stripped\s*endstream)")));
  EXPECT_NE(bytes.find("stream\nJPG3\nendstream"), std::string::npos);
  EXPECT_NE(bytes.find("stream\nJPG8-encoded\nendstream"), std::string::npos);
  // Behind the same filters as before, which a reader decodes to the rewritten JPEG.
  py::object copy = py::module_::import("pypdf").attr("PdfReader")(py::module_::import("io").attr("BytesIO")(py::bytes(bytes)));
  py::list images = copy.attr("root_object")["/Images"];
  const std::pair<int, std::vector<std::string>> behind[] = {
      {4, {"/FlateDecode"}}, {5, {"/ASCIIHexDecode", "/FlateDecode"}}, {6, {"/ASCII85Decode"}}};
  for (const auto& [index, filters] : behind) {
    SCOPED_TRACE(index);
    py::object stream = images[py::int_(index)].attr("get_object")();
    std::vector<std::string> chain;
    for (py::handle name : stream["/Filter"]) chain.push_back(py::str(name));
    std::vector<std::string> expected = filters;
    expected.emplace_back("/DCTDecode");
    EXPECT_EQ(chain, expected);
    // The raw data is still encoded. Undoing the outer filters by hand, in the order listed, stops
    // short of /DCTDecode and yields the JPEG bytes themselves.
    auto data = stream.attr("_data").cast<std::string>();
    for (const std::string& filter : filters) {
      // Dropping the leading slash turns the filter's PDF name into the name of pypdf's decoder
      // class.
      data = py::module_::import("pypdf").attr("filters").attr(filter.substr(1).c_str()).attr("decode")(py::bytes(data)).cast<std::string>();
    }
    EXPECT_EQ(data, "JPG" + std::to_string(index + 1) + "-stripped");
  }
}

}  // namespace
