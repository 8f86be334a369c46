#include "console/console.h"

#include <gtest/gtest.h>

#include "testing/support.h"

namespace {

namespace py = pybind11;

TEST(Print, JoinsWithSpacesAndEndsTheLine) {
  testing_support::CapturedStdout out;
  console::print(py::str("/Author"), ":", py::int_(5));
  EXPECT_EQ(out.text(), "/Author : 5\n");
}

TEST(ReadLine, WritesPromptAndDropsTerminator) {
  testing_support::StdinFrom in("d \nnext\n");
  testing_support::CapturedStdout out;
  EXPECT_EQ(console::read_line("question: ").cast<std::string>(), "d ");
  EXPECT_EQ(console::read_line().cast<std::string>(), "next");
  EXPECT_EQ(out.text(), "question: ");
}

TEST(ReadLine, EndOfInputIsEOFError) {
  testing_support::StdinFrom in("");
  try {
    console::read_line();
    FAIL() << "no error at end of input";
  } catch (py::error_already_set& e) {
    EXPECT_TRUE(e.matches(PyExc_EOFError));
  }
}

}  // namespace
