#include "platform/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace {

TEST(Check, ThrowsTheRuntimesMessageOnlyForAFailure) {
  platform::check(PyStatus_Ok());
  try {
    platform::check(PyStatus_Error("no runtime here"));
    FAIL() << "no error for a failed status";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "no runtime here");
  }
}

namespace py = pybind11;

struct ExceptionCase {
  const char* name;
  std::function<void()> raise;
  PyObject* type;  // exactly this type, no subclass
  std::string message;
};

TEST(SetErrorFromCurrentException, GivesEachKindItsRuntimeErrorAndMessage) {
  const ExceptionCase cases[] = {
      {"the runtime's error",
       [] {
         PyErr_SetString(PyExc_LookupError, "no such entry");
         throw py::error_already_set();
       },
       PyExc_LookupError, "no such entry"},
      {"pybind11's value_error", [] { throw py::value_error("not a number"); }, PyExc_ValueError, "not a number"},
      {"pybind11's cast_error", [] { throw py::cast_error("no conversion"); }, PyExc_RuntimeError, "no conversion"},
      {"no memory", [] { throw std::bad_alloc(); }, PyExc_MemoryError, ""},
      {"a standard exception", [] { throw std::out_of_range("past the end"); }, PyExc_RuntimeError, "past the end"},
      {"anything else", [] { throw 42; }, PyExc_RuntimeError, "unknown"},
  };
  for (const ExceptionCase& c : cases) {
    try {
      c.raise();
    } catch (...) {
      platform::set_error_from_current_exception();
    }
    ASSERT_NE(PyErr_Occurred(), nullptr) << c.name;
    py::error_already_set error;
    EXPECT_TRUE(error.type().is(py::handle(c.type))) << c.name << ": " << error.what();
    EXPECT_EQ(py::str(error.value()).cast<std::string>(), c.message) << c.name;
  }
}

}  // namespace
