/*
 * Puts stages into words for a status line. now() wraps a stage's counter, if it has one, in a
 * callback that makes the progress text when called, and show() starts the line on first use, then
 * only changes it.
 */
#include "app/progress_line.h"

#include <utility>

namespace app {

namespace {

// What the user reads of `stage`.
const char* words_of(docinfo::Stage stage) {
  switch (stage) {
    case docinfo::Stage::kReadingInformation:
      return "reading the document information";
    case docinfo::Stage::kReadingDocument:
      return "reading the document";
    case docinfo::Stage::kCopying:
      return "copying the document";
    case docinfo::Stage::kClearing:
      return "clearing the copy";
    case docinfo::Stage::kWriting:
      return "writing the copy";
  }
  return "working";
}

// How far `stage` has come, in words: KiB written for the writing, objects for the copying.
std::string how_far_in_words(docinfo::Stage stage, const docinfo::Reached& reached) {
  // The shift divides by 1024 and rounds down, so 1535 bytes written still read as 1 KiB.
  if (stage == docinfo::Stage::kWriting) return grouped(reached.done >> 10) + " KiB";
  return grouped(reached.done) + " of " + grouped(reached.total) + " objects";
}

}  // namespace

void ProgressLine::now(docinfo::Stage stage, HowFar how_far) {
  console::StatusLine::Progress progress;
  if (how_far) {
    progress = [stage, how_far = std::move(how_far)] { return how_far_in_words(stage, how_far()); };
  }
  show(words_of(stage), std::move(progress));
}

void ProgressLine::show(std::string what, console::StatusLine::Progress progress) {
  if (line_) {
    line_->now(std::move(what), std::move(progress));
  } else {
    line_.emplace(std::move(what), std::move(progress));
  }
}

std::string grouped(size_t count) {
  std::string digits = std::to_string(count);
  // Going from the right keeps the positions still to come valid: 1234567 gets commas at 4, then
  // 1. Stopping at 3 keeps one off the front of 123456.
  for (size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

}  // namespace app
