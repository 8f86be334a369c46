// The output copy's new file on Windows: a staged file (see StagedFile) that a buffered file
// object of the runtime writes to, through a C library descriptor of its handle.
#include "platform/new_file.h"

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/staged_file.h"

namespace platform {

namespace {

std::wstring wide(py::handle text) {
  Py_ssize_t size = 0;
  wchar_t* chars = PyUnicode_AsWideCharString(text.ptr(), &size);
  if (chars == nullptr) throw py::error_already_set();
  std::wstring out(chars, static_cast<size_t>(size));
  PyMem_Free(chars);
  return out;
}

[[noreturn]] void raise_windows_error(SystemError error, py::handle filename) {
  PyErr_SetExcFromWindowsErrWithFilenameObject(PyExc_OSError, static_cast<int>(error), filename.ptr());
  throw py::error_already_set();
}

// pypdf writes many small pieces; a large buffer turns them into few system calls.
constexpr int kWriteBuffer = 1 << 20;

// Twelve hexadecimal digits from the system's generator.
std::string unpredictable_suffix() {
  return py::str(py::module_::import("os").attr("urandom")(6).attr("hex")());
}

}  // namespace

struct NewFile::State {
  py::object target;
  std::unique_ptr<StagedFile> staged;
  py::object file;
  bool committed = false;
};

NewFile::NewFile(py::handle target, unsigned mode) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.target = py::reinterpret_borrow<py::object>(target);
  s.staged = std::make_unique<StagedFile>(system_file_system(), std::filesystem::path(wide(target)), mode,
                                          unpredictable_suffix);
  if (s.staged->error() != 0) raise_windows_error(s.staged->error(), target);

  // The runtime's own C library descriptor for the handle, so that its file object owns it.
  using namespace pybind11::literals;
  py::object descriptor;
  try {
    descriptor = py::module_::import("msvcrt").attr("open_osfhandle")(s.staged->handle(),
                                                                      py::module_::import("os").attr("O_WRONLY"));
  } catch (...) {
    system_file_system().close(s.staged->handle());
    throw;
  }
  s.file = py::module_::import("io").attr("open")(descriptor, "wb", "buffering"_a = kWriteBuffer);
}

NewFile::~NewFile() {
  State& s = *state_;
  if (s.committed || !s.file) return;
  try {
    s.file.attr("close")();
  } catch (py::error_already_set&) {
    // The failure that brought us here is the one to report.
  }
  // The staged file goes with its StagedFile, once closed: Windows removes no open file.
}

py::handle NewFile::file() const {
  return state_->file;
}

void NewFile::commit() {
  State& s = *state_;
  s.file.attr("flush")();
  const SystemError error = s.staged->commit([&s] { s.file.attr("close")(); });
  if (error != 0) raise_windows_error(error, s.target);
  s.committed = true;
}

}  // namespace platform
