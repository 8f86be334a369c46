/*
 * Builds small PDFs, clones each into a writer, runs the removal of signatures over every object
 * and checks the returned counts and what the document then holds. Each input goes through a
 * scratch directory, since the clone is opened by path. The strings in `pdf.objects` become
 * objects numbered from 4 on, so 5 0 R names the second of them. The first test also drops
 * unreferenced objects and reads the written copy back, while the others look at the result or at
 * the writer's catalog.
 */
#include "pdfbridge/signatures.h"

#include <gtest/gtest.h>

#include <string>

#include "pdfbridge/document.h"
#include "pdfbridge/unreferenced.h"
#include "pdfbridge/walk.h"
#include "testing/support.h"

namespace {

namespace py = pybind11;
using testing_support::Pdf;
using testing_support::py_path;
using testing_support::ScratchDir;
using testing_support::written;

// Runs the removal alone over every object, then finishes it.
pdfbridge::Unsigned remove_signatures(pdfbridge::Writer& writer) {
  plain::Findings findings(true);
  // Declared after `findings`, which the removal goes on using and must not outlive.
  pdfbridge::SignatureRemoval removal(writer, findings);
  pdfbridge::walk_objects(writer, removal);
  // Comes after the walk: it takes the catalog's entries, and its totals include what the visits
  // removed.
  return removal.finish();
}

TEST(RemoveSignatures, TakesEverySignatureAndWhatCameWithItAndKeepsTheFields) {
  ScratchDir dir;
  Pdf pdf;
  pdf.catalog_extra =
      "/AcroForm << /Fields [4 0 R 6 0 R 12 0 R 13 0 R] /SigFlags 3 >> "
      "/Perms << /DocMDP 5 0 R /UR3 8 0 R >> /DSS 9 0 R "
      "/Legal << /JavaScriptActions 1 /Attestation (SIGNER-ATTESTATION) >>";
  pdf.objects = {
      // 4: a certifying signature's field, merged with its widget.
      std::string("<< /FT /Sig /T (Certification) /V 5 0 R /Type /Annot /Subtype /Widget ") +
          "/Rect [0 0 10 10] /AP << /N 10 0 R >> >>",
      // 5: its value, also the catalog's /DocMDP.
      std::string("<< /Type /Sig /Filter /Adobe.PPKLite /Name (CERTIFIER-NAME) /Contents <CE27> ") +
          "/Reference [<< /Type /SigRef /TransformMethod /DocMDP >>] >>",
      // 6, 7: a field whose widget inherits its type and holds the value.
      "<< /FT /Sig /T (Approval) /Kids [7 0 R] >>",
      "<< /Parent 6 0 R /V 11 0 R /Type /Annot /Subtype /Widget /Rect [0 0 10 10] >>",
      // 8: usage rights.
      "<< /Type /Sig /Name (USAGE-RIGHTS-SIGNER) /Contents <0123> >>",
      // 9: validation data.
      "<< /Certs [14 0 R] >>",
      // 10: the certification's appearance.
      "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 11 >>\nstream\nAPPEARANCE!\nendstream",
      // 11: the approval's value.
      "<< /Type /Sig /Name (APPROVER-NAME) /Contents <0A0B> /M (D:20261201) >>",
      // 12: an empty signature field; 13: a text field with a value.
      "<< /FT /Sig /T (Empty) >>",
      "<< /FT /Tx /T (Name) /V (typed text) >>",
      // 14: a certificate.
      "<< /Length 16 >>\nstream\nCERTIFICATE-DATA\nendstream",
  };
  pdfbridge::Writer writer = testing_support::cloned(py_path(dir.write("in.pdf", pdf.bytes())));

  const pdfbridge::Unsigned result = remove_signatures(writer);
  // Three and not four: object 5 is the value of field 4 and the catalog's /DocMDP but counts
  // once, object 11 is the value of widget 7, and object 8 stands only in /Perms.
  EXPECT_EQ(result.signatures, 3U);
  EXPECT_TRUE(result.removed);
  // The certificate, object 14, is reached only through /DSS and stays in the writer's list until
  // it is dropped here.
  pdfbridge::drop_unreferenced(writer);
  const std::string bytes = written(writer);
  // /DocMDP is both a key of /Perms and a name in the signature's /Reference, so both must go;
  // "/Type /Sig" also matches the start of "/Type /SigRef".
  for (const char* gone : {"CERTIFIER-NAME", "USAGE-RIGHTS-SIGNER", "APPROVER-NAME", "CERTIFICATE-DATA",
                           "/Perms", "/DSS", "/DocMDP", "/Type /Sig", "/Legal", "SIGNER-ATTESTATION"}) {
    EXPECT_EQ(bytes.find(gone), std::string::npos) << gone;
  }

  pdfbridge::Reader reader = pdfbridge::open_reader(py_path(dir.write("out.pdf", bytes)));
  py::object form = reader.object().attr("trailer")["/Root"]["/AcroForm"];
  // 3 is the two signature bits and nothing else, so 0 is left.
  EXPECT_EQ(form["/SigFlags"].cast<long>(), 0);
  py::list fields = form["/Fields"];
  ASSERT_EQ(fields.size(), 4U);
  // py::list hands out the stored item, a reference, so it is resolved before the field is asked
  // for /V.
  EXPECT_FALSE(fields[0].attr("get_object")().contains("/V"));
  EXPECT_EQ(fields[0]["/AP"]["/N"].attr("get_data")().cast<std::string>(), "APPEARANCE!");
  // The approval's value stood on the widget and not on the field, so the kid is what is looked
  // at.
  EXPECT_FALSE(fields[1]["/Kids"][py::int_(0)].attr("get_object")().contains("/V"));
  EXPECT_EQ(py::str(fields[3]["/V"]).cast<std::string>(), "typed text");
}

TEST(RemoveSignatures, EmptySignatureFieldsAreLeftAsTheyAre) {
  ScratchDir dir;
  Pdf pdf;
  pdf.catalog_extra = "/AcroForm << /Fields [4 0 R] /SigFlags 1 >>";
  pdf.objects = {"<< /FT /Sig /T (Sign here) /Rect [0 0 10 10] >>"};
  pdfbridge::Writer writer = testing_support::cloned(py_path(dir.write("in.pdf", pdf.bytes())));
  const pdfbridge::Unsigned result = remove_signatures(writer);
  EXPECT_EQ(result.signatures, 0U);
  EXPECT_FALSE(result.removed);
  // The flags change only along with a removal: here nothing went, so the bit stays set.
  EXPECT_EQ(writer.object().attr("root_object")["/AcroForm"]["/SigFlags"].cast<long>(), 1);
}

// Objects 4 and 5 name each other as /Parent and neither has /FT, so a search for the inherited
// type would go 4, 5, 4, 5 without end unless it noticed the loop. The plain text in /V is no
// signature, so nothing is removed.
TEST(RemoveSignatures, FieldsWhoseParentsLoopEndTheSearch) {
  ScratchDir dir;
  Pdf pdf;
  pdf.catalog_extra = "/AcroForm << /Fields [4 0 R] >>";
  pdf.objects = {"<< /Parent 5 0 R /V (a value) >>", "<< /Parent 4 0 R >>"};
  pdfbridge::Writer writer = testing_support::cloned(py_path(dir.write("in.pdf", pdf.bytes())));
  EXPECT_FALSE(remove_signatures(writer).removed);
}

// Flags of any size lose only the two bits of signatures: a long holds 32 bits on Windows.
TEST(RemoveSignatures, FlagsBeyondALongLoseTheirSignatureBits) {
  ScratchDir dir;
  Pdf pdf;
  pdf.catalog_extra = "/AcroForm << /Fields [4 0 R] /SigFlags 8589934599 >>";
  pdf.objects = {"<< /FT /Sig /T (s) /V << /Type /Sig /Filter /Adobe.PPKLite /Contents <00> >> >>"};
  pdfbridge::Writer writer = testing_support::cloned(py_path(dir.write("in.pdf", pdf.bytes())));
  EXPECT_TRUE(remove_signatures(writer).removed);
  py::object flags = writer.object().attr("root_object")["/AcroForm"]["/SigFlags"];
  // 8589934599 is 2^33 + 7. Without the bits worth 1 and 2 it is 8589934596, which keeps the bit
  // worth 4 and the one beyond 32 bits.
  EXPECT_TRUE(flags.equal(py::int_(8589934599LL - 3))) << std::string(py::str(flags));
}

}  // namespace
