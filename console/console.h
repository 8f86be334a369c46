// Console text of the tool. Everything goes through the embedded runtime's print and input,
// so output order, buffering and encoding (UTF-8, surrogate-escaped bytes) are the runtime's.
#pragma once

#include <pybind11/pybind11.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace console {

namespace py = pybind11;

// Erases the status line of a Working when one is on the screen; a no-op otherwise. print and
// read_line call it first.
void clear_status();

// Returns the runtime's builtin print function.
py::object print_function();

// Writes one message line: the arguments' text forms separated by one space, then a line feed,
// as the runtime's print writes them. A failing standard output raises error_already_set.
template <typename... Args>
void print(Args&&... args) {
  clear_status();
  print_function()(std::forward<Args>(args)...);
}

// Writes one line to standard error as the runtime's print writes it there, flushed, for what
// the user should know beside the dialogue; nothing when the runtime has no standard error (it
// was closed at start). A failing standard error raises error_already_set.
void note(const std::string& line);

// Writes `prompt` (when given) without a line end, then reads one line from standard input and
// returns it without its terminator. End of input raises EOFError, Ctrl+C KeyboardInterrupt,
// both as error_already_set.
py::str read_line(const char* prompt = nullptr);

// Returns `text` made safe to show on a terminal: LF as \n, CR as \r, every other C0 control
// (TAB excepted), DEL and every C1 control as \x and two lower-case hex digits, and so is an
// undecodable byte from 0x80 to 0x9F of a file name (surrogate-escaped). Everything else,
// backslashes and other surrogate-escaped bytes included, is kept. Returns `text` itself when
// nothing needs escaping.
py::str terminal_safe(py::handle text);

// A sign that a long step is at work, so that it does not look hung: one status line on
// standard error saying `what` is being done and how far (what `progress` returns, when given),
// shown only when standard error is a terminal or console, from about a second after the step
// began, updated four times a second. It is erased before the next line the dialogue writes and
// when the step ends, so that the screen keeps exactly the dialogue's lines; through pipes and
// files nothing at all is written. A timer thread only asks the runtime to run the update on
// the main thread between two steps of its work; `progress` runs there, with the runtime held.
// One at a time, made and ended on the main thread. Never raises.
class Working {
 public:
  using Progress = std::function<std::string()>;
  explicit Working(std::string what, Progress progress = nullptr);
  ~Working();
  Working(const Working&) = delete;
  Working& operator=(const Working&) = delete;

  // The step goes on with another part: `what` and `progress` replace the earlier ones.
  // `progress` may be called on the main thread until it is replaced or the Working ends, so
  // what it refers to must live that long.
  void now(std::string what, Progress progress = nullptr);

  struct State;  // the console's own

 private:
  std::unique_ptr<State> state_;
};

// Returns `count` with thousands separated by commas: 12345 gives "12,345".
std::string grouped(size_t count);

}  // namespace console
