#include "pdfbridge/file_span.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "plain/stream_data.h"
#include "platform/errors.h"

namespace pdfbridge::file_span {

namespace {

// How far into an object its dictionary is searched for the keyword "stream": first a little,
// which holds nearly every dictionary, then this much.
constexpr size_t kFirstWindow = 4096;
constexpr size_t kWholeWindow = size_t{64} << 10;
// How many keywords in that window are tried.
constexpr size_t kCandidates = 8;
// The bytes compared at a time, past those of the window, when a span is checked against the
// data it stands for.
constexpr size_t kCompareChunk = size_t{1} << 20;

// A span: where in the origin's file (a tuple of the file, its descriptor and what the system
// said of it) a stream's data stands.
struct Span {
  PyObject_HEAD
  PyObject* origin;
  long long offset;
  Py_ssize_t length;
};

// A name, made once: it lives as long as the process (the interpreter is started once and never
// restarted).
PyObject* interned(const char* text) {
  PyObject* name = PyUnicode_InternFromString(text);
  if (name == nullptr) throw py::error_already_set();
  return name;
}

// Calls the method `name` of `object` with `arguments`.
template <typename... Arguments>
py::object call(py::handle object, PyObject* name, Arguments... arguments) {
  auto result = py::reinterpret_steal<py::object>(PyObject_CallMethodObjArgs(object.ptr(), name, arguments..., nullptr));
  if (!result) throw py::error_already_set();
  return result;
}

// What the system says of the open file `descriptor` now: size, modification time, identity.
py::object stamp_of(py::handle descriptor) {
  static const py::handle fstat = py::object(py::module_::import("os").attr("fstat")).release();
  static PyObject* const size = interned("st_size");
  static PyObject* const modified = interned("st_mtime_ns");
  static PyObject* const identity = interned("st_ino");
  static PyObject* const device = interned("st_dev");
  const py::object status = fstat(descriptor);
  py::tuple stamp(4);
  PyObject* const fields[] = {size, modified, identity, device};
  for (size_t i = 0; i < 4; ++i) {
    PyObject* field = PyObject_GetAttr(status.ptr(), fields[i]);
    if (field == nullptr) throw py::error_already_set();
    PyTuple_SET_ITEM(stamp.ptr(), static_cast<Py_ssize_t>(i), field);
  }
  return stamp;
}

// The origin's parts: (file, descriptor, stamp).
py::handle file_of(py::handle origin) { return PyTuple_GET_ITEM(origin.ptr(), 0); }
py::handle descriptor_of(py::handle origin) { return PyTuple_GET_ITEM(origin.ptr(), 1); }
py::handle stamp_in(py::handle origin) { return PyTuple_GET_ITEM(origin.ptr(), 2); }

// Reads up to `length` bytes at `offset` of `file` into `buffer`, fewer only where the file ends;
// returns how many. Leaves the file where it was, also when reading fails.
size_t read_at(py::handle file, long long offset, char* buffer, size_t length) {
  static PyObject* const tell = interned("tell");
  static PyObject* const seek = interned("seek");
  static PyObject* const readinto = interned("readinto");
  const py::object position = call(file, tell);
  size_t got = 0;
  try {
    call(file, seek, py::int_(offset).ptr());
    while (got < length) {
      auto view = py::reinterpret_steal<py::object>(
          PyMemoryView_FromMemory(buffer + got, static_cast<Py_ssize_t>(length - got), PyBUF_WRITE));
      if (!view) throw py::error_already_set();
      const py::object read = call(file, readinto, view.ptr());
      if (!PyLong_Check(read.ptr())) {
        PyErr_SetString(PyExc_OSError, "the document's file gave no bytes where it was read");
        throw py::error_already_set();
      }
      const size_t count = PyLong_AsSize_t(read.ptr());
      if (count == static_cast<size_t>(-1) && PyErr_Occurred()) throw py::error_already_set();
      if (count == 0) break;
      got += count;
    }
  } catch (py::error_already_set&) {
    const py::error_scope pending;
    try {
      call(file, seek, position.ptr());
    } catch (py::error_already_set&) {
    }
    throw;
  }
  call(file, seek, position.ptr());
  return got;
}

// Reads the span's bytes into `buffer` (span->length of them); raises OSError when its file is
// no longer as it was, or ends first.
void read_checked(const Span* span, char* buffer) {
  const py::handle origin(span->origin);
  if (!stamp_of(descriptor_of(origin)).equal(stamp_in(origin))) {
    PyErr_SetString(PyExc_OSError, "the document changed while its copy was being made");
    throw py::error_already_set();
  }
  const auto length = static_cast<size_t>(span->length);
  if (read_at(file_of(origin), span->offset, buffer, length) != length) {
    PyErr_SetString(PyExc_OSError, "the document ended before the data of one of its streams");
    throw py::error_already_set();
  }
}

// The span's bytes, read now (read_checked).
py::bytes bytes_of(const Span* span) {
  auto bytes = py::reinterpret_steal<py::object>(PyBytes_FromStringAndSize(nullptr, span->length));
  if (!bytes) throw py::error_already_set();
  read_checked(span, PyBytes_AS_STRING(bytes.ptr()));
  return py::reinterpret_steal<py::bytes>(bytes.release());
}

// Returns what `body` returns, or `failed` with the runtime's error set, as a C slot must: for
// every exception of the calls, the runtime's error or a C++ one
// (platform::set_error_from_current_exception), none passing into the runtime's C code.
template <typename Result, typename Body>
Result guarded(Result failed, Body body) {
  try {
    return body();
  } catch (...) {
    platform::set_error_from_current_exception();
  }
  return failed;
}

void span_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  Py_XDECREF(reinterpret_cast<Span*>(self)->origin);
  type->tp_free(self);
  Py_DECREF(type);
}

Py_ssize_t span_length(PyObject* self) {
  return reinterpret_cast<Span*>(self)->length;
}

int span_getbuffer(PyObject* self, Py_buffer* view, int flags) {
  const Span* span = reinterpret_cast<Span*>(self);
  char* buffer = static_cast<char*>(PyMem_Malloc(std::max<size_t>(span->length, 1)));
  if (buffer == nullptr) {
    PyErr_NoMemory();
    return -1;
  }
  if (guarded(-1, [&] {
        read_checked(span, buffer);
        return 0;
      }) != 0 ||
      PyBuffer_FillInfo(view, self, buffer, span->length, 1, flags) != 0) {
    PyMem_Free(buffer);
    return -1;
  }
  view->internal = buffer;
  return 0;
}

void span_releasebuffer(PyObject* /*self*/, Py_buffer* view) {
  PyMem_Free(view->internal);
}

PyObject* span_bytes(PyObject* self, PyObject* /*unused*/) {
  return guarded<PyObject*>(nullptr, [self] { return bytes_of(reinterpret_cast<Span*>(self)).release().ptr(); });
}

Py_hash_t span_hash(PyObject* self) {
  return guarded<Py_hash_t>(-1, [self] { return py::hash(bytes_of(reinterpret_cast<Span*>(self))); });
}

PyObject* span_richcompare(PyObject* self, PyObject* other, int op) {
  if ((op != Py_EQ && op != Py_NE) || !PyObject_CheckBuffer(other)) Py_RETURN_NOTIMPLEMENTED;
  return guarded<PyObject*>(nullptr, [&] {
    const py::bytes mine = bytes_of(reinterpret_cast<Span*>(self));
    const auto theirs = py::reinterpret_steal<py::object>(PyBytes_FromObject(other));
    if (!theirs) throw py::error_already_set();
    return py::bool_(mine.equal(theirs) == (op == Py_EQ)).release().ptr();
  });
}

PyObject* span_repr(PyObject* self) {
  const Span* span = reinterpret_cast<Span*>(self);
  return PyUnicode_FromFormat("<%zd bytes of the document at %lld>", span->length, span->offset);
}

PyMethodDef span_methods[] = {
    {"__bytes__", span_bytes, METH_NOARGS, "The span's bytes, read from the file now."},
    {nullptr, nullptr, 0, nullptr},
};

// The type, made once: it lives as long as the process (the interpreter is started once and
// never restarted).
PyTypeObject* span_type() {
  static PyTypeObject* const type = [] {
    PyType_Slot slots[] = {
        {Py_tp_dealloc, reinterpret_cast<void*>(span_dealloc)},
        {Py_sq_length, reinterpret_cast<void*>(span_length)},
        {Py_mp_length, reinterpret_cast<void*>(span_length)},
        {Py_bf_getbuffer, reinterpret_cast<void*>(span_getbuffer)},
        {Py_bf_releasebuffer, reinterpret_cast<void*>(span_releasebuffer)},
        {Py_tp_hash, reinterpret_cast<void*>(span_hash)},
        {Py_tp_richcompare, reinterpret_cast<void*>(span_richcompare)},
        {Py_tp_repr, reinterpret_cast<void*>(span_repr)},
        {Py_tp_methods, span_methods},
        {0, nullptr},
    };
    // Made only by locate(): Python code cannot make one without an origin.
    PyType_Spec shape = {"pdf_docinfo.FileSpan", sizeof(Span), 0,
                         Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, slots};
    PyObject* made = PyType_FromSpec(&shape);
    if (made == nullptr) throw py::error_already_set();
    return reinterpret_cast<PyTypeObject*>(made);
  }();
  return type;
}

py::object make_span(py::handle origin, long long offset, Py_ssize_t length) {
  PyTypeObject* type = span_type();
  auto made = py::reinterpret_steal<py::object>(type->tp_alloc(type, 0));
  if (!made) throw py::error_already_set();
  Span* span = reinterpret_cast<Span*>(made.ptr());
  span->origin = py::reinterpret_borrow<py::object>(origin).release().ptr();
  span->offset = offset;
  span->length = length;
  return made;
}

// Whether the file's `length` bytes at `start` equal `data`; `known` holds the file's first bytes
// from `start` on, as far as they were read already. The rest is read a chunk at a time.
bool equal_at(py::handle file, long long start, std::string_view known, const char* data, size_t length) {
  const size_t first = std::min(known.size(), length);
  if (std::memcmp(known.data(), data, first) != 0) return false;
  if (first == length) return true;
  // One buffer for every comparison, kept: a fresh one of a megabyte would be mapped anew, page by
  // page, for each large stream.
  static std::vector<char> chunk;
  chunk.resize(std::max(chunk.size(), std::min(length - first, kCompareChunk)));
  for (size_t done = first; done < length;) {
    const size_t size = std::min(length - done, kCompareChunk);
    if (read_at(file, start + static_cast<long long>(done), chunk.data(), size) != size) return false;
    if (std::memcmp(chunk.data(), data + done, size) != 0) return false;
    done += size;
  }
  return true;
}

}  // namespace

py::object origin_of(py::handle file) {
  const py::object descriptor = file.attr("fileno")();
  return py::make_tuple(file, descriptor, stamp_of(descriptor));
}

py::object locate(py::handle origin, long long object_offset, py::handle data) {
  if (!PyBytes_CheckExact(data.ptr()) || object_offset < 0) return py::none();
  const char* bytes = PyBytes_AS_STRING(data.ptr());
  const auto length = static_cast<size_t>(PyBytes_GET_SIZE(data.ptr()));
  const py::handle file = file_of(origin);
  const auto file_size = stamp_in(origin)[py::int_(0)].cast<long long>();
  std::vector<char> window;
  // The first window's starts come again in the second: each is tried once.
  size_t tried = 0;
  for (const size_t size : {kFirstWindow, kWholeWindow}) {
    window.resize(size);
    window.resize(read_at(file, object_offset, window.data(), size));
    for (const size_t start : plain::stream_data_starts(std::string_view(window.data(), window.size()), kCandidates)) {
      if (start <= tried) continue;
      tried = start;
      const long long at = object_offset + static_cast<long long>(start);
      if (at + static_cast<long long>(length) > file_size) continue;
      const std::string_view known(window.data() + start, window.size() - start);
      if (equal_at(file, at, known, bytes, length)) return make_span(origin, at, static_cast<Py_ssize_t>(length));
    }
    if (window.size() < size) break;
  }
  return py::none();
}

bool is_span(py::handle value) {
  return Py_TYPE(value.ptr()) == span_type();
}

py::bytes read(py::handle span) {
  return bytes_of(reinterpret_cast<const Span*>(span.ptr()));
}

}  // namespace pdfbridge::file_span
