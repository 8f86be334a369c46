/*
 * Runs the protection code against small PDFs that the qpdf command-line tool encrypts on the
 * spot. Each parameterized case writes a plain file, has qpdf encrypt it, reads the result back
 * and asks both protection_of() and clone_writer() about it. The expected outcome depends on what
 * the empty password amounts to: the user password, the owner password only, or neither.
 */
#include "pdfbridge/protection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdfbridge/document.h"
#include "testing/support.h"

namespace {

namespace py = pybind11;
using testing_support::Pdf;
using testing_support::py_path;
using testing_support::ScratchDir;

TEST(Protection, UnencryptedDocumentHasNone) {
  ScratchDir dir;
  EXPECT_FALSE(pdfbridge::protection_of(pdfbridge::open_reader(py_path(dir.write("in.pdf", Pdf().bytes()))))
                   .has_value());
}

// How the empty password opens a document encrypted by qpdf with `user` and `owner`.
enum class Opens { kAsUser, kOnlyAsOwner, kNot };

struct PasswordCase {
  const char* name;
  std::vector<std::string> encryption;  // qpdf's --encrypt arguments (an empty owner password
                                        // of AES-256 needs --allow-insecure)
  Opens opens;
  friend void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }
};

class EmptyPassword : public testing::TestWithParam<PasswordCase> {};

TEST_P(EmptyPassword, CopiesOnlyWhatOpensWithoutAPassword) {
  ScratchDir dir;
  const auto plain = dir.write("plain.pdf", Pdf().bytes());
  py::list command;
  // Without --allow-weak-crypto qpdf refuses to write the RC4 cases.
  for (const char* part : {"qpdf", "--allow-weak-crypto", "--encrypt"}) command.append(part);
  for (const auto& part : GetParam().encryption) command.append(part);
  command.append("--");
  command.append(py_path(plain));
  command.append(py_path(dir.path() / "in.pdf"));
  using namespace pybind11::literals;
  // With check set, a qpdf that exits with an error raises here, so no case goes on with a missing
  // or partial in.pdf.
  py::module_::import("subprocess").attr("run")(command, "check"_a = true);

  pdfbridge::Reader reader = pdfbridge::read_document(py_path(dir.path() / "in.pdf"));
  switch (GetParam().opens) {
    case Opens::kAsUser:
      EXPECT_TRUE(pdfbridge::protection_of(reader).has_value());
      EXPECT_NO_THROW(pdfbridge::clone_writer(reader));
      break;
    case Opens::kOnlyAsOwner:
      // Written out rather than as EXPECT_THROW because both the Python type and the message of
      // the exception are examined.
      try {
        pdfbridge::protection_of(reader);
        FAIL() << "a document that asks for its user password was taken";
      } catch (py::error_already_set& e) {
        EXPECT_TRUE(e.matches(py::module_::import("pypdf.errors").attr("FileNotDecryptedError")));
        // The type alone would not do: pypdf also raises it for a document that no password has
        // opened.
        EXPECT_NE(std::string(e.what()).find("only as its owner"), std::string::npos) << e.what();
      }
      break;
    case Opens::kNot:
      // The refusal has to come from the cloning, which reads the objects, and not from the
      // question about protection.
      EXPECT_NO_THROW(pdfbridge::protection_of(reader));
      EXPECT_THROW(pdfbridge::clone_writer(reader), py::error_already_set);
      break;
  }
}

// Each list starts with user password, owner password and key length, followed by flags:
// {"secret", "", "256", "--allow-insecure"} asks users for "secret" while the empty password opens
// it as owner. The case name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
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

}  // namespace
