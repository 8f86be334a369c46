#include "platform/errors.h"

#include <cerrno>
#include <stdexcept>

namespace platform {

void check(PyStatus status) {
  if (PyStatus_Exception(status)) {
    throw std::runtime_error(status.err_msg != nullptr ? status.err_msg : "cannot start Python");
  }
}

void raise_os_error(int error, py::handle filename, const char* message) {
  if (message == nullptr) {
    errno = error;
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, filename.ptr());
  } else {
    py::object failure = py::reinterpret_borrow<py::object>(PyExc_OSError)(error, message, filename);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(failure.ptr())), failure.ptr());
  }
  throw py::error_already_set();
}

}  // namespace platform
