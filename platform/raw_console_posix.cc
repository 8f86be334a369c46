// The console without the runtime on POSIX: the C library's standard streams.
#include "platform/raw_console.h"

#include <cstdio>

namespace platform {

void write_without_runtime(bool to_error, const std::string& text) {
  std::FILE* stream = to_error ? stderr : stdout;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

void read_line_without_runtime() {
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
}

}  // namespace platform
