// The output copy's new file on Windows: CREATE_NEW beside the target, MoveFileEx over it.
#include "platform/new_file.h"

#include <windows.h>

#include <cstdint>
#include <string>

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

[[noreturn]] void raise_windows_error(DWORD error, py::handle filename) {
  PyErr_SetExcFromWindowsErrWithFilenameObject(PyExc_OSError, static_cast<int>(error), filename.ptr());
  throw py::error_already_set();
}

// pypdf writes many small pieces; a large buffer turns them into few system calls.
constexpr int kWriteBuffer = 1 << 20;

}  // namespace

struct NewFile::State {
  py::object target;
  std::wstring target_path;
  std::wstring temporary_path;
  py::object file;
  bool created = false;
  bool committed = false;
};

NewFile::NewFile(py::handle target, unsigned /*mode*/) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.target = py::reinterpret_borrow<py::object>(target);
  s.target_path = wide(target);
  const size_t separator = s.target_path.find_last_of(L"\\/");
  const std::wstring directory =
      separator == std::wstring::npos ? L"." : s.target_path.substr(0, separator);

  // An unpredictable name, created only if nothing stands there (CREATE_NEW never opens an
  // existing file or follows a link); a clash, however unlikely, takes another name.
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    const std::string suffix = py::str(py::module_::import("os").attr("urandom")(6).attr("hex")());
    s.temporary_path = directory + L"\\.pdf-docinfo-" + std::wstring(suffix.begin(), suffix.end());
    handle = ::CreateFileW(s.temporary_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) raise_windows_error(::GetLastError(), target);
  s.created = true;

  // The runtime's own C library descriptor for the handle, so that its file object owns it.
  using namespace pybind11::literals;
  py::object descriptor;
  try {
    descriptor = py::module_::import("msvcrt").attr("open_osfhandle")(
        reinterpret_cast<intptr_t>(handle), py::module_::import("os").attr("O_WRONLY"));
  } catch (...) {
    ::CloseHandle(handle);
    throw;
  }
  s.file = py::module_::import("io").attr("open")(descriptor, "wb", "buffering"_a = kWriteBuffer);
}

NewFile::~NewFile() {
  State& s = *state_;
  if (s.committed || !s.created) return;
  if (s.file) {
    try {
      s.file.attr("close")();
    } catch (py::error_already_set&) {
      // The failure that brought us here is the one to report.
    }
  }
  ::DeleteFileW(s.temporary_path.c_str());
}

py::handle NewFile::file() const {
  return state_->file;
}

void NewFile::commit() {
  State& s = *state_;
  s.file.attr("flush")();
  // os.fsync is FlushFileBuffers on the file's handle.
  py::module_::import("os").attr("fsync")(s.file.attr("fileno")());
  s.file.attr("close")();

  // One step, replacing what stands at the target; the move is on disk when it returns. It
  // fails when the target is read-only or open in a program that does not share deletion.
  if (!::MoveFileExW(s.temporary_path.c_str(), s.target_path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    raise_windows_error(::GetLastError(), s.target);
  }
  s.committed = true;
}

}  // namespace platform
