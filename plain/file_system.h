// The file system as the output copy's new file uses it: a seam in the manner of leveldb's Env,
// so that the failures a test cannot make a real disk give on demand (a name taken, a failing
// sync, a failing move) can be made by a fake. One file per system gives the real one.
#pragma once

#include <cstdint>
#include <filesystem>

namespace plain {

// A system error: errno on POSIX, GetLastError()'s value on Windows; 0 is none.
using SystemError = long;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Creates the file `path` for writing, only if nothing stands there (an existing file or
  // link is never opened nor followed), with the permission bits `mode` less the umask where the
  // system has them. Sets `handle` to its descriptor (POSIX) or handle (Windows) and returns 0,
  // or returns the error, with nothing created.
  virtual SystemError create_new(const std::filesystem::path& path, unsigned mode, intptr_t& handle) = 0;

  // Whether `error`, of create_new, says that something already stands at the path.
  virtual bool name_taken(SystemError error) const = 0;

  // Writes the open file's data and size to disk.
  virtual SystemError sync(intptr_t handle) = 0;

  // Closes a descriptor or handle that no file object of the runtime owns yet.
  virtual void close(intptr_t handle) = 0;

  // Moves `from` over `to` in one step, replacing a file or link standing at `to` as a whole,
  // never writing through it. Where the system can, the move is on disk when it returns (POSIX
  // syncs the directory when it can open it, which is not an error otherwise).
  virtual SystemError replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

  // Removes the file `path`, as cleanup after a failure: a failure to remove it is not reported.
  // A file that create_new made goes even while a handle of it is open: its name goes at the
  // latest when the last handle closes.
  virtual void remove(const std::filesystem::path& path) = 0;
};

// The system's own file system.
FileSystem& system_file_system();

}  // namespace plain
