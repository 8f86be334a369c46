// The system's files as the runtime sees them, on Windows: UTF-16 paths, handles given to the C
// library's descriptors, GetLastError's values.
#include "platform/runtime_files.h"

#include <windows.h>

#include <string>

namespace platform {

std::filesystem::path system_path(py::handle path) {
  Py_ssize_t size = 0;
  wchar_t* chars = PyUnicode_AsWideCharString(path.ptr(), &size);
  if (chars == nullptr) throw py::error_already_set();
  std::wstring out(chars, static_cast<size_t>(size));
  PyMem_Free(chars);
  return out;
}

py::object runtime_file(intptr_t handle, int buffer) {
  // The runtime's own C library descriptor for the handle, so that its file object owns it.
  using namespace pybind11::literals;
  py::object descriptor;
  try {
    descriptor = py::module_::import("msvcrt").attr("open_osfhandle")(handle, py::module_::import("os").attr("O_WRONLY"));
  } catch (...) {
    plain::system_file_system().close(handle);
    throw;
  }
  return py::module_::import("io").attr("open")(descriptor, "wb", "buffering"_a = buffer);
}

void raise_os_error(long error, py::handle filename, const char* message) {
  if (message == nullptr) {
    PyErr_SetExcFromWindowsErrWithFilenameObject(PyExc_OSError, static_cast<int>(error), filename.ptr());
  } else {
    py::object failure = py::reinterpret_borrow<py::object>(PyExc_OSError)(error, message, filename);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(failure.ptr())), failure.ptr());
  }
  throw py::error_already_set();
}

}  // namespace platform
