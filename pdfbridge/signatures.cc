#include "pdfbridge/signatures.h"

#include <optional>
#include <vector>

namespace pdfbridge {

namespace {

// Bits of the form's /SigFlags: the document holds signatures; it may only be appended to.
constexpr long kSignaturesExist = 1;
constexpr long kAppendOnly = 2;
// How far a field's /Parent chain is followed for the field type it inherits (a chain that
// long is a loop).
constexpr int kMostParents = 64;

// The entry `key` of a pypdf dictionary, a reference resolved; None when it is missing.
py::object entry(py::handle dictionary, const char* key) {
  py::object value = dictionary.attr("get")(key);
  return value.is_none() ? value : value.attr("get_object")();
}

}  // namespace

SignatureRemoval::SignatureRemoval(const Writer& writer, plain::Findings& findings)
    : writer_(writer.object()), objects_(writer), teller_(objects_, findings) {
  py::object catalog = writer_.attr("root_object");
  const Value permissions = objects_.resolve(Value(catalog).dictionary().get("/Perms"));
  // Permissions that are the catalog itself are none: the catalog's entries are walked as any.
  if (permissions.identity() != catalog.ptr()) permissions_ = py::reinterpret_borrow<py::object>(permissions.handle());
}

bool SignatureRemoval::is_signature(Value value) const {
  if (!value.is_dictionary()) return false;
  const Dictionary dictionary = value.dictionary();
  const Value type = objects_.resolve(dictionary.get(type_key_));
  if (type.is_text("/Sig") || type.is_text("/DocTimeStamp")) return true;
  return dictionary.has("/ByteRange") && dictionary.has("/Contents") && dictionary.has("/Filter");
}

Value SignatureRemoval::field_type(Dictionary field) const {
  std::optional<Dictionary> at = field;
  for (int depth = 0; at && depth < kMostParents; ++depth) {
    if (const Value type = objects_.resolve(at->get("/FT"))) return type;
    at = objects_.dictionary(at->get("/Parent"));
  }
  return Value();
}

void SignatureRemoval::count(Value signature) {
  if (!is_signature(signature) ||
      !signatures_.emplace(signature.identity(), py::reinterpret_borrow<py::object>(signature.handle())).second) {
    return;
  }
  const plain::Place place{plain::Rule::kSignature, "signature"};
  teller_.findings().found(place, "signature");
  const Dictionary dictionary = signature.dictionary();
  for (const auto& [key, label] : {std::pair{"/Name", "signer"}, std::pair{"/M", "signed"}, std::pair{"/Location", "location"},
                                   std::pair{"/Reason", "reason"}, std::pair{"/ContactInfo", "contact"}}) {
    if (const Value value = dictionary.get(key)) teller_.strings(place, value, label);
  }
}

void SignatureRemoval::visit(Value value, long /*number*/) {
  if (!value.is_dictionary()) return;
  const Dictionary container = value.dictionary();
  if (container.get(value_key_) && field_type(container).is_text("/Sig")) {
    count(objects_.resolve(container.get(value_key_)));
    container.remove(value_key_);
    removed_ = true;
  }
  // A signature dictionary reached any other way goes too. The catalog's /Perms is finish()'s.
  if (value.identity() == permissions_.ptr()) return;
  std::vector<py::str> gone;
  container.for_each([&](Value key, Value entry) {
    if (is_signature(objects_.resolve(entry))) gone.push_back(py::reinterpret_borrow<py::str>(key.handle()));
  });
  removed_ = container.remove(gone) || removed_;
}

Unsigned SignatureRemoval::finish() {
  py::object catalog = writer_.attr("root_object");
  if (const Value permissions(permissions_); permissions.is_dictionary()) {
    permissions.dictionary().for_each([&](Value, Value signature) { count(objects_.resolve(signature)); });
  }
  for (const char* key : {"/Perms", "/DSS", "/Legal"}) {
    if (catalog.contains(key)) {
      teller_.findings().found({plain::Rule::kSignature, key}, "catalog");
      teller_.findings().tell({plain::Rule::kSignature, key}, "the catalog's", key);
      catalog.attr("pop")(key);
      removed_ = true;
    }
  }
  Unsigned result;
  result.signatures = signatures_.size();
  result.removed = removed_;
  if (!result.removed) return result;

  py::object form = entry(catalog, "/AcroForm");
  if (!py::isinstance<py::dict>(form)) return result;
  py::object flags = entry(form, "/SigFlags");
  if (!py::isinstance<py::int_>(flags)) return result;
  py::module_ generic = py::module_::import("pypdf.generic");
  // Cleared in the runtime's own integers: a document's flags may be of any size.
  form[generic.attr("NameObject")("/SigFlags")] =
      generic.attr("NumberObject")(flags.attr("__and__")(py::int_(~(kSignaturesExist | kAppendOnly))));
  return result;
}

}  // namespace pdfbridge
