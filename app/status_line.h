// The status line of a long listing or clearing: the stages the logic reports, in words.
#pragma once

#include <optional>
#include <string>

#include "console/console.h"
#include "docinfo/progress.h"

namespace app {

// Shows each stage reported to it as a console::Working line ("reading the document",
// "copying the document: 1,234 of 5,678 objects", "writing the copy: 512 KiB" ...). The sign
// starts with the first stage and ends with the StatusLine. One at a time, as console::Working.
class StatusLine : public docinfo::Progress {
 public:
  void now(docinfo::Stage stage, HowFar how_far = nullptr) override;

  // Shows the dialogue's own step `what`, with `progress` as console::Working::now takes it.
  void show(std::string what, console::Working::Progress progress = nullptr);

 private:
  std::optional<console::Working> working_;
};

}  // namespace app
