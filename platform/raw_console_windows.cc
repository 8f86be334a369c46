// The console without the runtime on Windows: the wide console API for a console, bytes for a
// pipe or file.
#include "platform/raw_console.h"

#include <windows.h>

namespace platform {

namespace {

std::wstring widen(const std::string& text) {
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
  out.resize(out.size() - 1);
  return out;
}

}  // namespace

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

}  // namespace platform
