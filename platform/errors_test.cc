#include "platform/errors.h"

#include <gtest/gtest.h>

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

}  // namespace
