#include "pdfbridge/protection.h"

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

// Whether the empty password is the user password of the reader's security handler. pypdf's
// own decrypt("") tries the owner password first and answers "owner" also when both are
// empty, so the user password is checked by itself here, with the algorithms pypdf 7.3.1 has
// for it (Algorithm 6 for revisions 2 to 4, Algorithm 11 for AES-256).
bool empty_user_password(py::handle reader) {
  py::object encryption = reader.attr("_encryption");
  py::module_ algorithms = py::module_::import("pypdf._encryption");
  py::object values = encryption.attr("values");
  py::bytes empty("");
  py::object key;
  if (encryption.attr("version").cast<long>() <= 4) {
    key = algorithms.attr("AlgV4").attr("verify_user_password")(
        empty, encryption.attr("revision"), encryption.attr("key_size"), values.attr("owner_password_value"),
        values.attr("user_password_value"), encryption.attr("permissions"), encryption.attr("id1_entry"),
        encryption.attr("encrypt_metadata"));
  } else {
    key = algorithms.attr("AlgV5").attr("verify_user_password")(
        encryption.attr("revision"), empty, values.attr("user_password_value"),
        values.attr("user_encryption_value"));
  }
  return py::len(key) > 0;
}

}  // namespace

std::optional<Protection> protection_of(py::handle reader) {
  if (!reader.attr("is_encrypted").cast<bool>()) return std::nullopt;
  // Not opened at all: pypdf itself fails as soon as an object is read.
  const bool opened = reader.attr("_encryption").attr("is_decrypted")().cast<bool>();
  if (opened && !empty_user_password(reader)) {
    py::object error = py::module_::import("pypdf.errors").attr("FileNotDecryptedError");
    PyErr_SetString(error.ptr(),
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

void protect(py::handle writer, const Protection& protection) {
  using namespace pybind11::literals;
  // At least 128 bits from the system's generator in the 32 bytes that RC4 and AES-128 use.
  writer.attr("encrypt")(
      "user_password"_a = "",
      "owner_password"_a = py::module_::import("secrets").attr("token_urlsafe")(32),
      "permissions_flag"_a = protection.permissions, "algorithm"_a = protection.algorithm);
}

}  // namespace pdfbridge
