// pdf-docinfo: shows or clears the document information of the PDF file given as the first
// argument. Exit status 0 after a completed run or an early end, 1 after any failure.
#include <exception>
#include <memory>
#include <string>

#include "app/dialogue.h"
#include "app/runtime.h"
#include "platform/console_window.h"
#include "platform/raw_console.h"
#include "product.h"

int main(int argc, char** argv) {
  const bool window_closes = platform::window_closes_with_process();
  std::unique_ptr<app::Runtime> runtime;
  try {
    runtime = app::start_runtime(argc, argv);
  } catch (const std::exception& failure) {
    // The runtime's report and pause are not to be had: the same in plain text.
    platform::write_without_runtime(true, std::string(kProductName) + ": " + failure.what() + "\n");
    if (window_closes) {
      platform::write_without_runtime(false, std::string(app::kClosing) + "\n");
      platform::read_line_without_runtime();
    }
    return 1;
  }
  return app::run(window_closes);
}
