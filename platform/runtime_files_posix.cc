// The system's files as the runtime sees them, on POSIX: bytes paths, descriptors, errno.
#include "platform/runtime_files.h"

#include <cerrno>
#include <string>

namespace platform {

std::filesystem::path system_path(py::handle path) {
  return std::string(py::bytes(py::module_::import("os").attr("fsencode")(path)));
}

py::object runtime_file(intptr_t handle, int buffer) {
  using namespace pybind11::literals;
  try {
    return py::module_::import("io").attr("open")(handle, "wb", "buffering"_a = buffer);
  } catch (...) {
    plain::system_file_system().close(handle);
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
