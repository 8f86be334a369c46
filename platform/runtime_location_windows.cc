// The runtime's location on Windows (64-bit, built with MinGW-w64 against the official CPython
// runtime, which ships beside the executable).
#include "platform/runtime_location.h"

#include <windows.h>

#include <stdexcept>
#include <string>

#include "platform/errors.h"
#include "python_names.h"

namespace platform {

namespace {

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

}  // namespace

void locate_runtime(PyConfig* config) {
  // runtime\ beside the executable is the runtime's home and prefix: its standard library in
  // python3N.zip, the extension modules beside it, and Lib\site-packages, which `site` adds.
  // A home and a search path of our own leave the registry, a ._pth file and the current
  // directory out.
  const std::wstring home = executable_directory() + L"\\runtime";
  const std::wstring stdlib = home + L"\\" + kPythonZipWide;
  if (!is_file(stdlib)) {
    throw std::runtime_error("the Python runtime is missing: " + narrow(stdlib) + " does not exist");
  }
  check(PyConfig_SetString(config, &config->home, home.c_str()));
  const wchar_t* paths[] = {stdlib.c_str(), home.c_str()};
  check(PyConfig_SetWideStringList(config, &config->module_search_paths, 2,
                                   const_cast<wchar_t**>(paths)));
  config->module_search_paths_set = 1;
}

}  // namespace platform
