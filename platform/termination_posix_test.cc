#include "platform/termination.h"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>

#include <csignal>

namespace {

namespace py = pybind11;

// A request that arrives while the runtime starts waits, and reaches the runtime's handler once
// released. The test binary's main started the runtime as the tool does, with requests held.
TEST(Termination, HeldRequestReachesTheRuntimesHandlerOnceReleased) {
  py::module_ signal = py::module_::import("signal");
  for (const char* name : platform::termination_signals()) EXPECT_TRUE(py::hasattr(signal, name)) << name;

  py::list received;
  py::object previous = signal.attr("signal")(signal.attr("SIGTERM"), py::cpp_function(
      [received](int signum, const py::object&) mutable { received.append(signum); }));
  ASSERT_EQ(std::raise(SIGTERM), 0);
  if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  EXPECT_EQ(received.size(), 0U);

  platform::release_termination();
  if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  platform::hold_termination();
  signal.attr("signal")(signal.attr("SIGTERM"), previous);
  ASSERT_EQ(received.size(), 1U);
  EXPECT_EQ(received[0].cast<int>(), SIGTERM);
}

}  // namespace
