// The output copy's new file: complete at its final name, or not there at all.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>

namespace platform {

namespace py = pybind11;

// A new file for the output copy, created beside its final name and moved there in one step
// once complete. Until then nothing at the final name changes; a failure, or an unwinding
// that destroys the object before commit(), removes the new file.
class NewFile {
 public:
  // Creates the file exclusively (never opening an existing file or link) with an
  // unpredictable name in the directory of `target`, a path text. POSIX gives it the
  // permission bits `mode` less the umask; Windows gives it what a new file in that directory
  // gets. Raises error_already_set (OSError naming `target`) when it cannot be created.
  NewFile(py::handle target, unsigned mode);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Returns a buffered binary file object for the contents; the NewFile owns it.
  py::handle file() const;

  // Flushes the contents to disk, closes the file and moves it over `target` in one step,
  // replacing a file or link standing there as a whole, never writing through it. Raises
  // error_already_set (OSError naming `target`) on failure, with the new file removed and an
  // earlier file at `target` intact. The move is made durable where the system can: the
  // directory is synced when it can be opened (a directory the user may write but not read
  // cannot), which is not an error otherwise.
  void commit();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
