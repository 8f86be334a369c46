#include "pdfbridge/protection.h"

#include "pdfbridge/pypdf_private.h"

namespace pdfbridge {

namespace {

// The entry `key` of a pypdf dictionary, references resolved; `otherwise` when it is missing.
py::object entry(py::handle dictionary, const char* key, const py::object& otherwise) {
  return dictionary.attr("get")(key, otherwise).attr("get_object")();
}

// pypdf's name of the algorithm an /Encrypt dictionary uses, or a stronger one of the same
// cipher: RC4 with 40-bit keys stays so only in revision 2 (whose permissions have fewer bits),
// RC4 of revision 3 and of version 4's /V2 filter becomes RC4-128.
std::string algorithm_of(py::handle encrypt) {
  const long version = entry(encrypt, "/V", py::int_(0)).cast<long>();
  const long revision = entry(encrypt, "/R", py::int_(0)).cast<long>();
  if (version >= 5) return revision == 5 ? "AES-256-R5" : "AES-256";
  if (version == 4) {
    py::object filters = entry(encrypt, "/CF", py::dict());
    for (const char* default_filter : {"/StmF", "/StrF"}) {
      py::object name = entry(encrypt, default_filter, py::str("/Identity"));
      if (name.equal(py::str("/Identity"))) continue;
      py::object method = entry(entry(filters, py::str(name).cast<std::string>().c_str(), py::dict()),
                                "/CFM", py::str("/None"));
      if (method.equal(py::str("/AESV2"))) return "AES-128";
      if (method.equal(py::str("/AESV3"))) return "AES-256";
    }
    return "RC4-128";
  }
  return version <= 1 || revision <= 2 ? "RC4-40" : "RC4-128";
}

}  // namespace

std::optional<Protection> protection_of(const Reader& document) {
  const py::handle reader = document.object();
  if (!reader.attr("is_encrypted").cast<bool>()) return std::nullopt;
  // Not opened at all: pypdf itself fails as soon as an object is read.
  const bool opened = pypdf_private::opened(reader);
  if (opened && !pypdf_private::empty_user_password(reader)) {
    py::object error = py::module_::import("pypdf.errors").attr("FileNotDecryptedError");
    py::set_error(error,
                  "File has not been decrypted: the empty password opens it only as its owner, "
                  "while readers ask for its user password, which a copy would not; no copy "
                  "was written");
    throw py::error_already_set();
  }
  py::object encrypt = reader.attr("trailer")["/Encrypt"].attr("get_object")();
  Protection protection;
  protection.algorithm = algorithm_of(encrypt);
  protection.permissions = reader.attr("user_access_permissions");
  if (entry(encrypt, "/V", py::int_(0)).cast<long>() >= 4) {
    py::object streams = entry(encrypt, "/StmF", py::str("/Identity"));
    protection.attachments_undecrypted = !entry(encrypt, "/EFF", streams).equal(streams);
  }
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
