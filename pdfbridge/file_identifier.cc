#include "pdfbridge/file_identifier.h"

#include "pdfbridge/pypdf_private.h"

namespace pdfbridge {

std::vector<std::string> file_identifier(const Reader& reader) {
  static constexpr char kDigits[] = "0123456789abcdef";
  py::object identifier = reader.object().attr("trailer").attr("get")("/ID");
  if (identifier.is_none()) return {};
  identifier = identifier.attr("get_object")();
  if (!py::isinstance<py::list>(identifier)) return {};
  std::vector<std::string> halves;
  for (py::handle half : identifier) {
    // An identifier has two halves of 16 bytes or so; a longer one is told by its start.
    if (halves.size() == 2) break;
    auto bytes = py::reinterpret_borrow<py::object>(half);
    // A text string keeps the bytes it was read from.
    if (py::isinstance<py::str>(half) && py::hasattr(half, "original_bytes")) bytes = half.attr("original_bytes");
    if (!py::isinstance<py::bytes>(bytes)) continue;
    std::string text;
    for (const char byte : bytes.cast<std::string>().substr(0, 64)) {
      text += kDigits[static_cast<unsigned char>(byte) >> 4];
      text += kDigits[static_cast<unsigned char>(byte) & 0xF];
    }
    halves.push_back(std::move(text));
  }
  return halves;
}

void renew_file_identifier(Writer& copy) {
  pypdf_private::forget_file_identifiers(copy.object());
  copy.object().attr("generate_file_identifiers")();
}

}  // namespace pdfbridge
