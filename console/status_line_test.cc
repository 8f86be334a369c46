#include "console/status_line.h"

#include <pthread.h>

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

namespace py = pybind11;

// Replaces the runtime's sys.stderr, while alive, with an in-memory text stream that says it is
// a terminal.
class TerminalStderr {
 public:
  TerminalStderr() : original_(py::module_::import("sys").attr("stderr")) {
    py::dict scope;
    py::exec("import io\nclass Terminal(io.StringIO):\n    def isatty(self):\n        return True\n", scope);
    stream_ = scope["Terminal"]();
    py::module_::import("sys").attr("stderr") = stream_;
  }
  ~TerminalStderr() {
    try {
      py::module_::import("sys").attr("stderr") = original_;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "sys.stderr not restored: " << e.what();
    }
  }
  TerminalStderr(const TerminalStderr&) = delete;
  TerminalStderr& operator=(const TerminalStderr&) = delete;

  // Returns what was written so far.
  std::string text() const { return py::str(stream_.attr("getvalue")()); }

 private:
  py::object original_;
  py::object stream_;
};

// While alive, no thread can start: the stack every new thread gets by default is larger than
// the address space, so the system refuses it (EAGAIN).
class NoNewThreads {
 public:
  NoNewThreads() {
    pthread_getattr_default_np(&saved_);
    pthread_attr_t huge;
    pthread_getattr_default_np(&huge);
    pthread_attr_setstacksize(&huge, size_t{1} << 62);
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
  }
  ~NoNewThreads() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }
  NoNewThreads(const NoNewThreads&) = delete;
  NoNewThreads& operator=(const NoNewThreads&) = delete;

 private:
  pthread_attr_t saved_;
};

// A status line whose timer thread cannot start raises nothing and shows nothing, and leaves
// no trace: the next one shows as usual, from about a second on, and is erased at its end.
TEST(StatusLine, WithoutItsThreadShowsNothingAndTheNextOneShows) {
  using namespace std::chrono_literals;
  TerminalStderr terminal;
  {
    NoNewThreads no_threads;
    ASSERT_THROW(std::thread([] {}).join(), std::system_error) << "threads still start";
    console::StatusLine line("Writing the copy");
    line.now("Writing the copy", [] { return std::string("1 KiB"); });
  }
  EXPECT_EQ(terminal.text(), "");

  const std::string shown = "\rReading the document ...";
  {
    console::StatusLine line("Reading the document");
    // Shown from about a second on: a loaded machine may take longer.
    for (int waited = 0; terminal.text().empty() && waited < 200; ++waited) {
      std::this_thread::sleep_for(50ms);
      Py_MakePendingCalls();
    }
    std::string text = terminal.text();
    ASSERT_FALSE(text.empty());
    // Shown once or more by then (it is updated four times a second), and nothing else.
    while (text.starts_with(shown)) text.erase(0, shown.size());
    EXPECT_EQ(text, "") << terminal.text();
  }
  const std::string erased = "\r" + std::string(shown.size() - 1, ' ') + "\r";
  EXPECT_TRUE(terminal.text().ends_with(shown + erased)) << terminal.text();
}

}  // namespace
