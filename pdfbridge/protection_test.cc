/*
 * Checks protection_of() and protect() against real encrypted files, with qpdf doing the
 * encrypting and pypdf the reading. One parametrized suite varies the passwords and checks whether
 * the empty one opens a document as its user, merely as its owner, or not at all. The other takes
 * the password entries that qpdf computed, puts them beside a hand-written encryption dictionary,
 * and expects either a refusal or a copy that reads back with the same algorithm and permissions.
 * Each test works in its own scratch directory, and both helpers need the qpdf program and
 * Python's subprocess module.
 */
#include "pdfbridge/protection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pdfbridge/document.h"
#include "pdfbridge/pypdf_private.h"
#include "testing/support.h"

namespace {

namespace py = pybind11;
using testing_support::Pdf;
using testing_support::py_path;
using testing_support::ScratchDir;

// Without /Encrypt in the trailer, protection_of returns at its first check, so none of the
// password or dictionary reading is reached.
TEST(Protection, UnencryptedDocumentHasNone) {
  ScratchDir dir;
  EXPECT_FALSE(pdfbridge::protection_of(pdfbridge::open_reader(py_path(dir.write("in.pdf", Pdf().bytes()))))
                   .has_value());
}

// Writes `to`, the PDF file `from` encrypted by qpdf with `encryption` (its --encrypt arguments).
void encrypt_with_qpdf(const std::vector<std::string>& encryption, const std::filesystem::path& from,
                       const std::filesystem::path& to) {
  // The command is a list that no shell splits, so an empty password stays an argument of its own.
  // As a joined string it would vanish, and the key length would move into its place.
  py::list command;
  // RC4 counts as weak for qpdf, and newer versions refuse to write it without
  // --allow-weak-crypto.
  for (const char* part : {"qpdf", "--allow-weak-crypto", "--encrypt"}) command.append(part);
  for (const auto& part : encryption) command.append(part);
  // Ends the arguments of --encrypt; what follows is the input path, then the output path.
  command.append("--");
  command.append(py_path(from));
  command.append(py_path(to));
  using namespace pybind11::literals;
  // With check set, a failing qpdf raises CalledProcessError here, so a test stops at the
  // encryption and does not go on to read a missing or partial file.
  py::module_::import("subprocess").attr("run")(command, "check"_a = true);
}

// How the empty password opens a document encrypted by qpdf with `user` and `owner`.
enum class Opens { kAsUser, kOnlyAsOwner, kNot };

// The arguments in `encryption` are positional at first: user password, owner password, key length
// in bits, then options. {"secret", "", "256", ...} thus has a user password and an empty owner
// password.
struct PasswordCase {
  const char* name;
  std::vector<std::string> encryption;  // qpdf's --encrypt arguments (an empty owner password
                                        // of AES-256 needs --allow-insecure)
  Opens opens;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
  // struct's raw bytes.
  friend void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }
};

class EmptyPassword : public testing::TestWithParam<PasswordCase> {};

TEST_P(EmptyPassword, CopiesOnlyWhatOpensWithoutAPassword) {
  ScratchDir dir;
  encrypt_with_qpdf(GetParam().encryption, dir.write("plain.pdf", Pdf().bytes()), dir.path() / "in.pdf");

  // Has to succeed for all three outcomes, even when no password fits: the refusals under test
  // come from protection_of and clone_writer.
  pdfbridge::Reader reader = pdfbridge::read_document(py_path(dir.path() / "in.pdf"));
  switch (GetParam().opens) {
    case Opens::kAsUser:
      EXPECT_TRUE(pdfbridge::protection_of(reader).has_value());
      // Cloning reads the document's objects, so it also shows that the empty password really
      // decrypts them.
      EXPECT_NO_THROW(pdfbridge::clone_writer(reader));
      break;
    case Opens::kOnlyAsOwner:
      // Caught by hand because every Python exception arrives as the same C++ type; the Python
      // class and the message have to be looked at separately.
      try {
        pdfbridge::protection_of(reader);
        FAIL() << "a document that asks for its user password was taken";
      } catch (py::error_already_set& e) {
        EXPECT_TRUE(e.matches(py::module_::import("pypdf.errors").attr("FileNotDecryptedError")));
        // pypdf raises FileNotDecryptedError itself for a document that was not opened, so the
        // class alone would not show that protection_of's own check refused it.
        EXPECT_NE(std::string(e.what()).find("only as its owner"), std::string::npos) << e.what();
      }
      break;
    case Opens::kNot:
      // A document that was not opened skips the owner check in protection_of. Its encryption
      // dictionary is still readable, as that is not itself encrypted, so the failure comes with
      // the first objects that cloning reads.
      EXPECT_NO_THROW(pdfbridge::protection_of(reader));
      EXPECT_THROW(pdfbridge::clone_writer(reader), py::error_already_set);
      break;
  }
}

// Where both passwords are empty, the empty password fits as user and as owner, and has to count
// as the user's: the BothEmpty cases are accepted, while the AES-256 cases with "secret" and an
// empty owner password are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmptyPassword,
    testing::Values(
        PasswordCase{"Aes256OwnerSet", {"", "owner", "256"}, Opens::kAsUser},
        PasswordCase{"Aes256BothEmpty", {"", "", "256", "--allow-insecure"}, Opens::kAsUser},
        PasswordCase{"Aes128BothEmpty", {"", "", "128", "--use-aes=y"}, Opens::kAsUser},
        PasswordCase{"Rc4BothEmpty", {"", "", "40"}, Opens::kAsUser},
        PasswordCase{"Aes256OwnerEmpty", {"secret", "", "256", "--allow-insecure"}, Opens::kOnlyAsOwner},
        PasswordCase{"Aes256Revision5OwnerEmpty", {"secret", "", "256", "--force-R5", "--allow-insecure"},
                     Opens::kOnlyAsOwner},
        // Revisions 2 to 4 take the user password for an empty owner password.
        PasswordCase{"Rc4OwnerEmpty", {"secret", "", "128", "--use-aes=n"}, Opens::kNot},
        PasswordCase{"Aes256BothSet", {"secret", "owner", "256"}, Opens::kNot}),
    [](const auto& info) { return std::string(info.param.name); });

// The protections of the documents whose encryption dictionaries are written by hand below, as
// qpdf encrypts them with the empty user password, printing and changing forbidden.
enum class Family { kRc4Of40Bits, kRc4Of128Bits, kAes128, kAes256 };

// The option values differ by key length: qpdf takes y or n for 40 bits, but none or a level for
// 128 and 256. The owner password is not empty, so the 256-bit family does without
// --allow-insecure.
std::vector<std::string> qpdf_encryption(Family family) {
  switch (family) {
    case Family::kRc4Of40Bits:
      return {"", "owner", "40", "--print=n", "--modify=n"};
    case Family::kRc4Of128Bits:
      return {"", "owner", "128", "--use-aes=n", "--print=none", "--modify=none"};
    case Family::kAes128:
      return {"", "owner", "128", "--use-aes=y", "--print=none", "--modify=none"};
    case Family::kAes256:
      return {"", "owner", "256", "--print=none", "--modify=none"};
  }
  // Reached just by a value that is none of the enumerators; running off the end of the function
  // would be undefined behaviour.
  return {};
}

// A document holding no string and no stream, encrypted as qpdf encrypts it in `family`, but for
// its /Encrypt dictionary: `dictionary` (/V, /R, /Length, the crypt filters ...) written by hand,
// then qpdf's /O, /U, /OE, /UE, /Perms and /P. With nothing to decrypt, the document is sound
// whatever crypt filters it names, as long as what its passwords are checked with (/R, the key
// length, /EncryptMetadata) is as qpdf had it.
std::string encrypted_by_hand(const ScratchDir& dir, Family family, const std::string& dictionary) {
  Pdf plain;
  // Up to revision 4 the key is derived from the first identifier string, among other things. The
  // file qpdf encrypts and the hand-written one therefore need the same /ID, or the /U taken from
  // the first would not match in the second.
  plain.trailer_extra = " /ID [<0123456789abcdef0123456789abcdef> <0123456789abcdef0123456789abcdef>]";
  const auto by_qpdf = dir.path() / "qpdf.pdf";
  encrypt_with_qpdf(qpdf_encryption(family), dir.write("plain.pdf", plain.bytes()), by_qpdf);
  py::object qpdf_entries = py::module_::import("pypdf").attr("PdfReader")(py_path(by_qpdf))
                                .attr("trailer")["/Encrypt"].attr("get_object")();
  std::string entries = "/Filter /Standard " + dictionary;
  for (const char* key : {"/O", "/U", "/OE", "/UE", "/Perms"}) {
    // /OE, /UE and /Perms exist for AES-256 alone; the other families have just /O and /U.
    if (!qpdf_entries.contains(key)) continue;
    // pypdf may have decoded these strings as text, so the bytes are taken as they stood in the
    // file, and written in hexadecimal so that none needs escaping.
    entries += std::string(" ") + key + " <" +
               py::str(qpdf_entries[key].attr("original_bytes").attr("hex")()).cast<std::string>() + ">";
  }
  // /P holds the forbidden permissions and also enters the key up to revision 4, so it has to be
  // qpdf's exact number.
  entries += " /P " + py::str(qpdf_entries["/P"]).cast<std::string>();
  Pdf by_hand = plain;
  // The first of `objects` gets number 4, which makes the reference point to the dictionary set
  // below. The identifier of `plain` is kept behind it.
  by_hand.trailer_extra = " /Encrypt 4 0 R" + plain.trailer_extra;
  by_hand.objects = {"<< " + entries + " >>"};
  return by_hand.bytes();
}

struct DictionaryCase {
  const char* name;
  Family family;
  const char* dictionary;  // the hand-written entries of the encryption dictionary
  const char* algorithm;   // the copy's, as protection_of names it; nullptr: refused
  bool attachments_undecrypted;
  bool qpdf_checks_input;  // qpdf finds the document sound (it takes no real /V or /R, and warns
                           // of version 4 without /CF); refused documents are not asked
  friend void PrintTo(const DictionaryCase& c, std::ostream* os) { *os << c.name; }
};

class EncryptionDictionary : public testing::TestWithParam<DictionaryCase> {};

// Goes the whole way round: read the hand-written dictionary, clone, protect, write, then read the
// copy's protection afresh and compare it with the first.
TEST_P(EncryptionDictionary, CopyKeepsTheProtectionAsPypdfReadsIt) {
  ScratchDir dir;
  const auto input = dir.write("in.pdf", encrypted_by_hand(dir, GetParam().family, GetParam().dictionary));
  if (GetParam().qpdf_checks_input) {
    py::list command;
    for (const char* part : {"qpdf", "--check", "--password="}) command.append(part);
    command.append(py_path(input));
    using namespace pybind11::literals;
    py::object checked = py::module_::import("subprocess").attr("run")(command, "capture_output"_a = true);
    // qpdf exits with 0 only when it has neither errors nor warnings, so a mere warning fails this
    // too. The exit code is asserted here, rather than by subprocess, to show qpdf's output.
    ASSERT_EQ(checked.attr("returncode").cast<int>(), 0) << py::str(checked.attr("stdout")).cast<std::string>();
  }
  const pdfbridge::Reader reader = pdfbridge::read_document(py_path(input));
  if (GetParam().algorithm == nullptr) {
    try {
      pdfbridge::protection_of(reader);
      FAIL() << "an inconsistent encryption dictionary was taken";
    } catch (py::error_already_set& e) {
      EXPECT_TRUE(e.matches(py::module_::import("pypdf.errors").attr("PdfReadError"))) << e.what();
      // Tells the refusal of protection_of from a PdfReadError that pypdf raises on its own.
      EXPECT_NE(std::string(e.what()).find("no copy was written"), std::string::npos) << e.what();
    }
    return;
  }
  const std::optional<pdfbridge::Protection> protection = pdfbridge::protection_of(reader);
  // Has to be an ASSERT: the lines below dereference the optional.
  ASSERT_TRUE(protection.has_value());
  EXPECT_EQ(protection->algorithm, GetParam().algorithm);
  EXPECT_EQ(protection->attachments_undecrypted, GetParam().attachments_undecrypted);
  py::object print = py::module_::import("pypdf.constants").attr("UserAccessPermissions").attr("PRINT");
  // Python's & of two flag values; the result is zero, hence false, when the print bit is not
  // granted.
  EXPECT_FALSE((protection->permissions & print).cast<bool>()) << "qpdf forbade printing";

  pdfbridge::Writer writer = pdfbridge::clone_writer(reader);
  pdfbridge::protect(writer, *protection);
  const pdfbridge::Reader copy =
      pdfbridge::read_document(py_path(dir.write("copy.pdf", testing_support::written(writer))));
  // The empty password has to open the copy as its user, not through the random owner password
  // that protect sets.
  EXPECT_TRUE(pdfbridge::pypdf_private::empty_user_password(copy.object()));
  const std::optional<pdfbridge::Protection> kept = pdfbridge::protection_of(copy);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->algorithm, GetParam().algorithm);
  // Python's equality over the whole set of flags, so a change to any permission shows, not just
  // to printing.
  EXPECT_TRUE(kept->permissions.equal(protection->permissions));
}

// To trace one case, Aes128WithoutStmF: streams default to /Identity and strings use /AESV2, so
// algorithm_of passes over the first method and returns "AES-128" for the second; embedded files
// use /AESV2, which differs from the streams' /Identity, so the flag is true. Among the numbers,
// 4.0 is a whole number and passes, while 4.5, 128.5 and 16.5 are refused; the last is found by
// following /StmF to /StdCF.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncryptionDictionary,
    testing::Values(
        DictionaryCase{"Aes128EveryEntry", Family::kAes128,
                       "/V 4 /R 4 /Length 128 /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV2 /Length 16 >> >> "
                       "/StmF /StdCF /StrF /StdCF /EFF /StdCF /EncryptMetadata true",
                       "AES-128", false, true},
        // Nothing encrypted: RC4 of revision 3 is what the copy has of version 4 without AES.
        DictionaryCase{"Aes128WithoutCF", Family::kAes128, "/V 4 /R 4 /Length 128 /EncryptMetadata true",
                       "RC4-128", false, false},
        DictionaryCase{"Aes128WithoutCFNamingIdentity", Family::kAes128,
                       "/V 4 /R 4 /Length 128 /StmF /Identity /StrF /Identity /EFF /Identity", "RC4-128", false,
                       false},
        // Streams in the clear, strings encrypted: embedded files take /EFF's filter, which pypdf
        // does not apply.
        DictionaryCase{"Aes128WithoutStmF", Family::kAes128,
                       "/V 4 /R 4 /Length 128 /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV2 /Length 16 >> >> "
                       "/StrF /StdCF /EFF /StdCF /EncryptMetadata true",
                       "AES-128", true, true},
        DictionaryCase{"Aes128WithoutStrF", Family::kAes128,
                       "/V 4 /R 4 /Length 128 /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV2 /Length 16 >> >> "
                       "/StmF /StdCF /EFF /StdCF /EncryptMetadata true",
                       "AES-128", false, true},
        DictionaryCase{"Aes128WithoutEFF", Family::kAes128,
                       "/V 4 /R 4 /Length 128 /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV2 /Length 16 >> >> "
                       "/StmF /StdCF /StrF /StdCF /EncryptMetadata true",
                       "AES-128", false, true},
        // Embedded files under a filter of their own with the streams' method, or in the clear.
        DictionaryCase{"Aes128EmbeddedFilesUnderTheirOwnFilter", Family::kAes128,
                       "/V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 /Length 16 >> "
                       "/EmbCF << /AuthEvent /EFOpen /CFM /AESV2 /Length 16 >> >> "
                       "/StmF /StdCF /StrF /StdCF /EFF /EmbCF",
                       "AES-128", false, true},
        DictionaryCase{"Aes128EmbeddedFilesInTheClear", Family::kAes128,
                       "/V 4 /R 4 /Length 128 /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV2 /Length 16 >> >> "
                       "/StmF /StdCF /StrF /StdCF /EFF /Identity",
                       "AES-128", true, true},
        DictionaryCase{"Aes128WithoutLength", Family::kAes128,
                       "/V 4 /R 4 /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV2 /Length 16 >> >> "
                       "/StmF /StdCF /StrF /StdCF /EFF /StdCF /EncryptMetadata true",
                       "AES-128", false, true},
        DictionaryCase{"Aes128WithoutEncryptMetadata", Family::kAes128,
                       "/V 4 /R 4 /Length 128 /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV2 /Length 16 >> >> "
                       "/StmF /StdCF /StrF /StdCF /EFF /StdCF",
                       "AES-128", false, true},
        DictionaryCase{"Aes128WithoutFilterLength", Family::kAes128,
                       "/V 4 /R 4 /Length 128 /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV2 >> >> "
                       "/StmF /StdCF /StrF /StdCF",
                       "AES-128", false, true},
        DictionaryCase{"Aes128WithoutAuthEvent", Family::kAes128,
                       "/V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 /Length 16 >> >> /StmF /StdCF /StrF /StdCF",
                       "AES-128", false, true},
        DictionaryCase{"Aes128Reals", Family::kAes128,
                       "/V 4.0 /R 4.0 /Length 128.0 /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV2 /Length 16.0 >> "
                       ">> /StmF /StdCF /StrF /StdCF",
                       "AES-128", false, false},
        DictionaryCase{"Rc4Of128BitsReals", Family::kRc4Of128Bits, "/V 2.0 /R 3.0 /Length 128.0", "RC4-128", false,
                       false},
        DictionaryCase{"Rc4Of40BitsWithoutLength", Family::kRc4Of40Bits, "/V 1 /R 2", "RC4-40", false, true},
        DictionaryCase{"Aes256Reals", Family::kAes256,
                       "/V 5.0 /R 6.0 /Length 256.0 /CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV3 /Length 32.0 >> "
                       ">> /StmF /StdCF /StrF /StdCF",
                       "AES-256", false, false},
        DictionaryCase{"Aes256WithoutOptionalEntries", Family::kAes256,
                       "/V 5 /R 6 /CF << /StdCF << /CFM /AESV3 >> >> /StmF /StdCF /StrF /StdCF", "AES-256", false,
                       true},
        // pypdf drops the fraction of a real /R or key length.
        DictionaryCase{"RevisionWithAFraction", Family::kAes128,
                       "/V 4 /R 4.5 /Length 128 /CF << /StdCF << /CFM /AESV2 /Length 16 >> >> "
                       "/StmF /StdCF /StrF /StdCF",
                       nullptr, false, false},
        DictionaryCase{"LengthWithAFraction", Family::kRc4Of128Bits, "/V 2 /R 3 /Length 128.5", nullptr, false,
                       false},
        DictionaryCase{"FilterLengthWithAFraction", Family::kAes128,
                       "/V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 /Length 16.5 >> >> "
                       "/StmF /StdCF /StrF /StdCF",
                       nullptr, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
