// The system's files as the runtime sees them, on POSIX: bytes paths, descriptors, errno.
#include "platform/runtime_files.h"

#include <cerrno>
#include <string>

namespace platform {

namespace {

// Closes `file` after a failure, which is the one to report: the file's own goes unsaid.
void close_after_failure(const py::object& file) {
  try {
    file.attr("close")();
  } catch (py::error_already_set&) {
  }
}

}  // namespace

std::filesystem::path system_path(py::handle path) {
  return std::string(py::bytes(py::module_::import("os").attr("fsencode")(path)));
}

py::object runtime_file(intptr_t handle, int buffer) {
  // What io.open does, a step at a time, so that the descriptor has one owner at each: this
  // function until the raw file object holds it (which, made from a descriptor, never closes it
  // when it fails), the raw file object from then on, whatever closed it meanwhile.
  py::object raw;
  py::object io;
  try {
    io = py::module_::import("io");
    raw = io.attr("FileIO")(handle, "wb");
  } catch (...) {
    plain::system_file_system().close(handle);
    throw;
  }
  try {
    return io.attr("BufferedWriter")(raw, buffer);
  } catch (...) {
    close_after_failure(raw);
    throw;
  }
}

void raise_os_error(long error, py::handle filename, const char* message) {
  if (message == nullptr) {
    errno = static_cast<int>(error);
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, filename.ptr());
  } else {
    py::object failure = py::reinterpret_borrow<py::object>(PyExc_OSError)(error, message, filename);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(failure.ptr())), failure.ptr());
  }
  throw py::error_already_set();
}

}  // namespace platform
