// pdf-docinfo: shows or clears the document information of the PDF file given as the first
// argument. Exit status 0 after a completed run or an early end, 1 after any failure.
#include <cstdio>
#include <exception>

#include "app/dialogue.h"
#include "app/runtime.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  std::unique_ptr<app::Runtime> runtime;
  try {
    runtime = app::start_runtime(argc, argv);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "pdf-docinfo: %s\n", failure.what());
    return 1;
  }
  return app::run(platform::console_processes());
}
