// The system's files as the runtime sees them, on Windows: UTF-16 paths, handles given to the C
// library's descriptors, GetLastError's values.
#include "platform/runtime_files.h"

#include <windows.h>

#include <functional>
#include <string>

namespace platform {

namespace {

// Runs `close`, a closing after a failure, which is the one to report: the closing's own goes
// unsaid.
void close_after_failure(const std::function<void()>& close) {
  try {
    close();
  } catch (py::error_already_set&) {
  }
}

}  // namespace

std::filesystem::path system_path(py::handle path) {
  Py_ssize_t size = 0;
  wchar_t* chars = PyUnicode_AsWideCharString(path.ptr(), &size);
  if (chars == nullptr) throw py::error_already_set();
  std::wstring out(chars, static_cast<size_t>(size));
  PyMem_Free(chars);
  return out;
}

py::object runtime_file(intptr_t handle, int buffer) {
  // What io.open does, a step at a time, so that the handle has one owner at each: this function
  // until the runtime's C library descriptor holds it, the descriptor until the raw file object
  // holds that (which, made from a descriptor, never closes it when it fails), the raw file
  // object from then on, whatever closed it meanwhile.
  py::object io;
  py::object os;
  py::object descriptor;
  try {
    io = py::module_::import("io");
    os = py::module_::import("os");
    descriptor = py::module_::import("msvcrt").attr("open_osfhandle")(handle, os.attr("O_WRONLY"));
  } catch (...) {
    plain::system_file_system().close(handle);
    throw;
  }
  py::object raw;
  try {
    raw = io.attr("FileIO")(descriptor, "wb");
  } catch (...) {
    close_after_failure([&] { os.attr("close")(descriptor); });
    throw;
  }
  try {
    return io.attr("BufferedWriter")(raw, buffer);
  } catch (...) {
    close_after_failure([&] { raw.attr("close")(); });
    throw;
  }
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
