// How a long listing or clearing tells its caller what it is at, so that the caller can show the
// user a sign of work. The logic says where it is and how far; the words are the caller's.
#pragma once

#include <cstddef>
#include <functional>

namespace docinfo {

// The parts of a listing or clearing that may take long on a large document.
enum class Stage {
  kReadingInformation,  // opening a document and reading its document information
  kReadingDocument,     // reading a whole document to copy it
  kCopying,             // copying its objects into the writer (reached: objects copied of listed)
  kClearing,            // clearing the copy
  kWriting,             // writing the copy (reached: bytes written so far, total 0)
};

// How far a stage has come: `done` of `total`, or `done` alone when `total` is 0.
struct Reached {
  size_t done = 0;
  size_t total = 0;
};

// Where a listing or clearing is. Its calls come on the main thread, with the runtime held.
class Progress {
 public:
  using HowFar = std::function<Reached()>;
  virtual ~Progress() = default;

  // The work goes on with `stage`. `how_far` (when given) may be called until the next now() or
  // the end of the work, on the main thread, so what it refers to must live that long.
  virtual void now(Stage stage, HowFar how_far = nullptr) = 0;
};

}  // namespace docinfo
