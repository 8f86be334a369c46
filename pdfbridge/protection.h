// The protection of encrypted documents: what an input's encryption is, whether the empty
// password opens it as a reader would, and the same protection on the copy.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

#include "pdfbridge/document.h"

namespace pdfbridge {

namespace py = pybind11;

// How an encrypted document that opens with the empty user password is protected.
struct Protection {
  // pypdf's name of the algorithm: "RC4-40", "RC4-128", "AES-128", "AES-256-R5", "AES-256".
  std::string algorithm;
  // What a user may do with it (print, copy, change ...), as pypdf reads the flags.
  py::object permissions;
  // Its embedded files are encrypted with another method than its streams (/EFF's crypt
  // filter other than /StmF's), which pypdf does not decrypt.
  bool attachments_undecrypted = false;
};

// Returns the protection of the reader's document; nullopt when it is not encrypted. Raises
// pypdf's FileNotDecryptedError when the empty password opened it only as its owner (an
// AES-256 document whose owner password is empty) while readers ask for its user password: no
// copy may open without that password. Raises pypdf's PdfReadError when the encryption
// dictionary's /R or /Length, or a named crypt filter's /Length, is a real with a fraction.
// The algorithm and crypt filters are those pypdf decrypts with: optional entries left out take
// their defaults, and numbers may be written as reals (4.0). A document the empty password does
// not open at all is not an error here: reading its objects fails.
std::optional<Protection> protection_of(const Reader& reader);

// Encrypts the writer's document as `protection` says: opened with the empty user password,
// with the same permissions and algorithm, and a new random owner password that nobody is
// told, so that the restrictions cannot be lifted. Call after the file identifier is final:
// the keys of RC4 and AES-128 derive from it.
void protect(Writer& writer, const Protection& protection);

}  // namespace pdfbridge
