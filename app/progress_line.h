// The progress of a long listing or clearing on the status line: the stages the logic reports,
// in words.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "console/status_line.h"
#include "docinfo/progress.h"

namespace app {

// Shows each stage reported to it on the console's status line ("reading the document",
// "copying the document: 1,234 of 5,678 objects", "writing the copy: 512 KiB" ...). The line
// starts with the first stage and ends with the ProgressLine. One at a time, as the status line.
class ProgressLine : public docinfo::Progress {
 public:
  void now(docinfo::Stage stage, HowFar how_far = nullptr) override;

  // Shows the dialogue's own step `what`, with `progress` as console::StatusLine::now takes it.
  void show(std::string what, console::StatusLine::Progress progress = nullptr);

 private:
  std::optional<console::StatusLine> line_;
};

// Returns `count` with thousands separated by commas: 12345 gives "12,345".
std::string grouped(size_t count);

}  // namespace app
