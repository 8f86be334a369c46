// The platform seam on Windows (64-bit, built with MinGW-w64 against the official CPython 3.11
// runtime, which ships beside the executable).
#include <windows.h>

#include <shellapi.h>

#include <csignal>
#include <stdexcept>
#include <string>

#include "platform/platform.h"

#include "platform/errors.h"

namespace platform {

namespace {

std::wstring widen(const std::string& text) {
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
  out.resize(out.size() - 1);
  return out;
}

std::string narrow(const std::wstring& text) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 1, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

// The directory of the running executable, without a trailing backslash.
std::wstring executable_directory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) throw std::runtime_error("cannot find the executable");
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/"));
}

bool is_file(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Closing the console window (or logging off, or shutting down) ends the run as SIGTERM does.
// Windows ends the process a few seconds after this handler starts, or as soon as it returns;
// it waits here while the main thread unwinds, and the process ends when the run has.
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      PyErr_SetInterruptEx(SIGTERM);
      ::Sleep(INFINITE);
      return TRUE;
    default:
      // Ctrl+C and Ctrl+Break: the C runtime's own handler makes them SIGINT and SIGBREAK.
      return FALSE;
  }
}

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

void set_arguments(PyConfig* config, int /*argc*/, char** /*argv*/) {
  // The wide command line, split as the C runtime splits it for wmain.
  int count = 0;
  LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr) throw std::runtime_error("cannot read the command line");
  const PyStatus status = PyConfig_SetArgv(config, count, arguments);
  ::LocalFree(static_cast<HLOCAL>(arguments));
  check(status);
}

void locate_runtime(PyConfig* config) {
  // runtime\ beside the executable is the runtime's home and prefix: its standard library in
  // python311.zip, the extension modules beside it, and Lib\site-packages, which `site` adds.
  // A home and a search path of our own leave the registry, a ._pth file and the current
  // directory out.
  const std::wstring home = executable_directory() + L"\\runtime";
  const std::wstring stdlib = home + L"\\python311.zip";
  if (!is_file(stdlib)) {
    throw std::runtime_error("the Python runtime is missing: " + narrow(stdlib) + " does not exist");
  }
  check(PyConfig_SetString(config, &config->home, home.c_str()));
  const wchar_t* paths[] = {stdlib.c_str(), home.c_str()};
  check(PyConfig_SetWideStringList(config, &config->module_search_paths, 2,
                                   const_cast<wchar_t**>(paths)));
  config->module_search_paths_set = 1;
}

void hold_termination() {
  // Nothing asks a Windows console program to end before release_termination() but the
  // console window closing, which the default handler answers by ending the process; no file
  // of the run exists yet then.
}

std::vector<const char*> termination_signals() {
  return {"SIGTERM", "SIGBREAK"};
}

void release_termination() {
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool window_closes_with_process() {
  DWORD processes[2];
  return ::GetConsoleProcessList(processes, 2) == 1;
}

void write_without_runtime(bool to_error, const std::string& text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  HANDLE out = ::GetStdHandle(to_error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  if (::GetConsoleMode(out, &mode)) {
    const std::wstring wide_lines = widen(lines);
    ::WriteConsoleW(out, wide_lines.c_str(), static_cast<DWORD>(wide_lines.size()), &written, nullptr);
  } else {
    ::WriteFile(out, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
  }
}

void read_line_without_runtime() {
  HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  DWORD read = 0;
  if (::GetConsoleMode(in, &mode)) {
    // A console in line mode returns once Enter is pressed.
    wchar_t buffer[256];
    ::ReadConsoleW(in, buffer, 256, &read, nullptr);
    return;
  }
  char c = 0;
  while (::ReadFile(in, &c, 1, &read, nullptr) && read == 1 && c != '\n') {
  }
}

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
