#include "app/runtime.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>

#include <new>
#include <stdexcept>
#include <string>

namespace {

namespace py = pybind11;

// Replaces the runtime's sys.stderr with an in-memory text stream while alive.
class CapturedStderr {
 public:
  CapturedStderr()
      : original_(py::module_::import("sys").attr("stderr")), buffer_(py::module_::import("io").attr("StringIO")()) {
    py::module_::import("sys").attr("stderr") = buffer_;
  }
  ~CapturedStderr() {
    try {
      py::module_::import("sys").attr("stderr") = original_;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "sys.stderr not restored: " << e.what();
    }
  }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;

  // Returns what was written so far.
  std::string text() const { return py::str(buffer_.attr("getvalue")()); }

 private:
  py::object original_;
  py::object buffer_;
};

struct FailureCase {
  const char* name;
  void (*body)();
  app::Ending ending;
  const char* report;  // the report's last line
};

// Every failure of the run, the runtime's or C++'s, is reported as the runtime's error of its
// kind, and Ctrl+C is a stop.
TEST(RunReportingFailure, ReportsEachFailureAsTheRuntimesErrorOfItsKind) {
  const FailureCase cases[] = {
      {"completed", [] {}, app::Ending::kCompleted, ""},
      {"the runtime's error", [] { py::exec("raise LookupError('no such entry')"); }, app::Ending::kFailed,
       "LookupError: no such entry\n"},
      {"Ctrl+C", [] { py::exec("raise KeyboardInterrupt"); }, app::Ending::kStopped, "KeyboardInterrupt\n"},
      {"pybind11's value_error", [] { throw py::value_error("not a number"); }, app::Ending::kFailed,
       "ValueError: not a number\n"},
      {"no memory", [] { throw std::bad_alloc(); }, app::Ending::kFailed, "MemoryError\n"},
      {"a standard exception", [] { throw std::length_error("too long"); }, app::Ending::kFailed,
       "RuntimeError: too long\n"},
  };
  for (const FailureCase& c : cases) {
    const CapturedStderr stderr_;
    EXPECT_EQ(app::run_reporting_failure(c.body), c.ending) << c.name;
    const std::string text = stderr_.text();
    EXPECT_TRUE(text.ends_with(c.report)) << c.name << ": " << text;
    EXPECT_EQ(PyErr_Occurred(), nullptr) << c.name;
  }
}

}  // namespace
