/*
 * Swaps the runtime's standard streams for in-memory ones, calls the console functions and
 * compares the text that arrived. The warnings tests log through child loggers of pypdf, whose
 * records propagate to the handler on the parent. That handler looks up sys.stderr at each record,
 * so each test sets its stream before it logs.
 */
#include "console/console.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>

#include <regex>
#include <string>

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
  // Without a prompt, input() is called with no argument, so the captured output still holds only
  // the first question.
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

// What pypdf logs, from any of its modules, is one escaped line on standard error.
TEST(PackageWarnings, AreNotesOfTheirOwnEscaped) {
  py::module_ sys = py::module_::import("sys");
  py::object saved = sys.attr("stderr");
  py::object captured = py::module_::import("io").attr("StringIO")();
  sys.attr("stderr") = captured;
  console::route_package_warnings();
  py::object logger = py::module_::import("logging").attr("getLogger")("pypdf._reader");
  logger.attr("warning")("Object %d ref \x1b[2J repaired", 5);
  // The handler sets no level of its own: the level inherited from the root logger, WARNING by
  // default, drops this record.
  logger.attr("info")("not a warning");
  sys.attr("stderr") = saved;
  EXPECT_EQ(captured.attr("getvalue")().cast<std::string>(), "Object 5 ref \\x1b[2J repaired\n");
}

// On a terminal, a warning comes after the status line is erased, and the status line after it.
TEST(PackageWarnings, ComeBetweenTheStatusLinesOnATerminal) {
  py::module_ sys = py::module_::import("sys");
  py::dict scope;
  py::exec(R"(
import io, time
class Terminal(io.StringIO):
    def isatty(self):
        return True
def spend_until(terminal, shown):
    # The runtime runs the status line's updates as it works; a loaded machine may take longer.
    end = time.monotonic() + 10
    while shown not in terminal.getvalue() and time.monotonic() < end:
        time.sleep(0.01)
)", scope);
  py::object saved = sys.attr("stderr");
  py::object terminal = scope["Terminal"]();
  sys.attr("stderr") = terminal;
  console::route_package_warnings();
  {
    console::StatusLine line("working");
    // The timer first asks for an update after one second, and the runtime runs it on this thread,
    // between steps of the waiting loop.
    scope["spend_until"](terminal, "\rworking");
    py::module_::import("logging").attr("getLogger")("pypdf._writer").attr("warning")("mended");
    scope["spend_until"](terminal, "mended\n\rworking");
  }
  // Put back only after the line has ended, so that its final erasure also goes to the fake
  // terminal.
  sys.attr("stderr") = saved;
  const auto shown = terminal.attr("getvalue")().cast<std::string>();
  // The first text may repeat, once per update, before the warning. "working ..." is 11 columns
  // wide, so the erasure is 11 spaces between two carriage returns.
  EXPECT_TRUE(std::regex_search(shown, std::regex("^\\rworking \\.\\.\\.(\\rworking \\.\\.\\.)*\\r +\\rmended\\n\\rworking")))
      << shown;
}

}  // namespace
