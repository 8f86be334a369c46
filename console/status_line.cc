#include "console/status_line.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace console {

namespace py = pybind11;

namespace {

// The status line shown, and the width of that line on the screen (0: none).
// Touched on the main thread only.
StatusLine::State* active = nullptr;
size_t shown_width = 0;

// Writes `text` to standard error and flushes it; a failure is dropped (the status line is only
// a sign, and standard error is where a failure would be reported).
void write_status_text(const std::string& text) {
  // An error the runtime's work has pending stays pending across the write.
  const py::error_scope pending;
  try {
    py::object stderr_ = py::module_::import("sys").attr("stderr");
    stderr_.attr("write")(py::str(text));
    stderr_.attr("flush")();
  } catch (...) {  // the runtime's error, or no memory for the text
    PyErr_Clear();
  }
}

}  // namespace

void clear_status() {
  if (shown_width == 0) return;
  write_status_text("\r" + std::string(shown_width, ' ') + "\r");
  shown_width = 0;
}

struct StatusLine::State {
  std::string what;
  Progress progress;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  std::thread timer;
};

namespace {

// Shows the active step, when there is one.
void show_active() {
  if (active == nullptr) return;
  std::string text = active->what;
  if (active->progress) {
    const py::error_scope pending;
    try {
      text += ": " + active->progress();
    } catch (...) {
      PyErr_Clear();
    }
  }
  text += " ...";
  // Columns: one per character (the texts are ASCII); spaces cover a longer text before.
  const size_t width = text.size();
  write_status_text("\r" + text + std::string(shown_width > width ? shown_width - width : 0, ' '));
  shown_width = std::max(width, shown_width);
}

// Runs on the main thread, between two steps of the runtime's work: shows the active step. A C
// callback of the runtime's: nothing escapes it, the line is only a sign.
int update_status(void*) noexcept {
  try {
    show_active();
  } catch (...) {  // no memory for the text: the line shows the next time
  }
  return 0;
}

bool stderr_is_terminal() {
  try {
    return py::module_::import("sys").attr("stderr").attr("isatty")().cast<bool>();
  } catch (const std::exception&) {  // the runtime's error, or an answer that is no truth value
    return false;
  }
}

}  // namespace

StatusLine::StatusLine(std::string what, Progress progress) {
  if (active != nullptr || !stderr_is_terminal()) return;
  // Active only once its timer runs: a state or thread that cannot be had (memory, the
  // system's threads) leaves no line, and the step goes on without one.
  try {
    auto state = std::make_unique<State>();
    state->what = std::move(what);
    state->progress = std::move(progress);
    State* s = state.get();
    s->timer = std::thread([s] {
      using namespace std::chrono_literals;
      std::unique_lock<std::mutex> lock(s->mutex);
      if (s->wake.wait_for(lock, 1s, [s] { return s->stopping; })) return;
      do {
        Py_AddPendingCall(update_status, nullptr);
      } while (!s->wake.wait_for(lock, 250ms, [s] { return s->stopping; }));
    });
    state_ = std::move(state);
  } catch (const std::exception&) {
    return;
  }
  active = state_.get();
}

StatusLine::~StatusLine() {
  if (!state_) return;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  state_->timer.join();
  active = nullptr;
  clear_status();
}

void StatusLine::now(std::string what, Progress progress) {
  if (!state_) return;
  state_->what = std::move(what);
  state_->progress = std::move(progress);
}

}  // namespace console
