#include "pdfbridge/protection.h"

#include "pdfbridge/pypdf_private.h"

namespace pdfbridge {

namespace {

// Raises pypdf's error `type` (a name of pypdf.errors) with `message`.
[[noreturn]] void refuse(const char* type, const std::string& message) {
  py::set_error(py::module_::import("pypdf.errors").attr(type), message.c_str());
  throw py::error_already_set();
}

// The entry `key` of a pypdf dictionary, references resolved; None when it is missing.
py::object entry(py::handle dictionary, const char* key) {
  py::object value = dictionary.attr("get")(key);
  return value.is_none() ? value : value.attr("get_object")();
}

// Raises pypdf's PdfReadError, saying that no copy was written, when the entry `key` of
// `dictionary` (the encryption dictionary, or the crypt filter `filter` of it) is a real with a
// fraction: a revision or key length that is no whole number tells no way to decrypt (pypdf
// drops the fraction). Any other value, or none, is not an error here.
void refuse_fraction(py::handle dictionary, const char* key, const std::string& filter = "") {
  py::object value = entry(dictionary, key);
  if (!PyFloat_Check(value.ptr()) || value.attr("is_integer")().cast<bool>()) return;
  const std::string where = filter.empty() ? "the encryption dictionary" : "the crypt filter " + filter;
  refuse("PdfReadError", "The " + std::string(key) + " of " + where + " is " + py::str(value).cast<std::string>() +
                             ", not a whole number, so the document's encryption is inconsistent; no copy "
                             "was written");
}

// pypdf's name of the algorithm that `decryption` uses, or of a stronger one of the same cipher:
// RC4 with 40-bit keys stays so only in revision 2 (whose permissions have fewer bits); RC4 of
// revision 3 and of version 4's filters (/V2, or /Identity alone) becomes RC4-128.
std::string algorithm_of(const pypdf_private::Decryption& decryption) {
  if (decryption.version >= 5) return decryption.revision == 5 ? "AES-256-R5" : "AES-256";
  if (decryption.version == 4) {
    for (const std::string& method : {decryption.streams, decryption.strings}) {
      if (method == "/AESV2") return "AES-128";
      if (method == "/AESV3") return "AES-256";
    }
    return "RC4-128";
  }
  return decryption.version <= 1 || decryption.revision <= 2 ? "RC4-40" : "RC4-128";
}

}  // namespace

std::optional<Protection> protection_of(const Reader& document) {
  const py::handle reader = document.object();
  if (!reader.attr("is_encrypted").cast<bool>()) return std::nullopt;
  // Not opened at all: pypdf itself fails as soon as an object is read.
  const bool opened = pypdf_private::opened(reader);
  if (opened && !pypdf_private::empty_user_password(reader)) {
    refuse("FileNotDecryptedError",
           "File has not been decrypted: the empty password opens it only as its owner, while readers "
           "ask for its user password, which a copy would not; no copy was written");
  }
  const pypdf_private::Decryption decryption = pypdf_private::decryption(reader);
  const py::object encrypt = reader.attr("trailer")["/Encrypt"].attr("get_object")();
  refuse_fraction(encrypt, "/R");
  refuse_fraction(encrypt, "/Length");
  if (decryption.version >= 4) {
    // The crypt filters that /StmF, /StrF and /EFF name (what pypdf reads of /CF).
    const py::object filters = entry(encrypt, "/CF");
    if (py::isinstance<py::dict>(filters)) {
      for (const char* named_by : {"/StmF", "/StrF", "/EFF"}) {
        const py::object name = entry(encrypt, named_by);
        if (!py::isinstance<py::str>(name)) continue;
        const py::object filter = entry(filters, py::str(name).cast<std::string>().c_str());
        if (py::isinstance<py::dict>(filter)) refuse_fraction(filter, "/Length", py::str(name));
      }
    }
  }
  Protection protection;
  protection.algorithm = algorithm_of(decryption);
  protection.permissions = reader.attr("user_access_permissions");
  protection.attachments_undecrypted = decryption.embedded_files != decryption.streams;
  return protection;
}

void protect(Writer& copy, const Protection& protection) {
  const py::handle writer = copy.object();
  using namespace pybind11::literals;
  // At least 128 bits from the system's generator in the 32 bytes that RC4 and AES-128 use.
  writer.attr("encrypt")(
      "user_password"_a = "",
      "owner_password"_a = py::module_::import("secrets").attr("token_urlsafe")(32),
      "permissions_flag"_a = protection.permissions, "algorithm"_a = protection.algorithm);
}

}  // namespace pdfbridge
