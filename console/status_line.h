// The status line: a sign that a long step is at work, on standard error, that never mixes
// with the dialogue's lines.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace console {

// Erases the status line when one is on the screen; a no-op otherwise. The console's print,
// note and read_line call it first.
void clear_status();

// A sign that a long step is at work, so that it does not look hung: one status line on
// standard error saying `what` is being done and how far (what `progress` returns, when given),
// shown only when standard error is a terminal or console, from about a second after the step
// began, updated four times a second. It is erased before the next line the dialogue writes and
// when the step ends, so that the screen keeps exactly the dialogue's lines; through pipes and
// files nothing at all is written. A timer thread only asks the runtime to run the update on
// the main thread between two steps of its work; `progress` runs there, with the runtime held.
// One at a time, made and ended on the main thread. Never raises.
class StatusLine {
 public:
  using Progress = std::function<std::string()>;
  explicit StatusLine(std::string what, Progress progress = nullptr);
  ~StatusLine();
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  // The step goes on with another part: `what` and `progress` replace the earlier ones.
  // `progress` may be called on the main thread until it is replaced or the line ends, so
  // what it refers to must live that long.
  void now(std::string what, Progress progress = nullptr);

  struct State;  // the status line's own

 private:
  std::unique_ptr<State> state_;
};

}  // namespace console
