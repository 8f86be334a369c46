#include "console/terminal_safe.h"

#include <string>

namespace console {

namespace {

// Undecodable bytes of a file name arrive surrogate-escaped (byte 0xNN as U+DCNN) and are
// written back as the bytes themselves; those from 0x80 to 0x9F are C1 controls to terminals
// that take 8-bit controls (0x9B is CSI).
constexpr Py_UCS4 kEscapedByte = 0xdc00;

bool needs_escape(Py_UCS4 c) {
  return (c < 0x20 && c != U'\t') || (c >= 0x7f && c <= 0x9f) ||
         (c >= kEscapedByte + 0x80 && c <= kEscapedByte + 0x9f);
}

}  // namespace

py::str terminal_safe(py::handle text) {
  PyObject* s = text.ptr();
  if (!PyUnicode_Check(s)) throw py::type_error("terminal_safe takes a str");
  const Py_ssize_t length = PyUnicode_GET_LENGTH(s);
  const int kind = PyUnicode_KIND(s);
  const void* data = PyUnicode_DATA(s);

  Py_ssize_t i = 0;
  while (i < length && !needs_escape(PyUnicode_READ(kind, data, i))) ++i;
  if (i == length) return py::reinterpret_borrow<py::str>(text);

  std::u32string out;
  out.reserve(static_cast<size_t>(length) + 8);
  for (Py_ssize_t j = 0; j < length; ++j) {
    Py_UCS4 c = PyUnicode_READ(kind, data, j);
    if (!needs_escape(c)) {
      out.push_back(c);
    } else if (c == U'\n') {
      out += U"\\n";
    } else if (c == U'\r') {
      out += U"\\r";
    } else {
      static constexpr char32_t kHex[] = U"0123456789abcdef";
      if (c >= kEscapedByte) c -= kEscapedByte;
      out += U"\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xf]);
    }
  }
  PyObject* result = PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, out.data(),
                                               static_cast<Py_ssize_t>(out.size()));
  if (result == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(result);
}

}  // namespace console
