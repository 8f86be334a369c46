// What differs between POSIX and Windows, behind one interface: platform_posix.cc and
// platform_windows.cc implement it, and the build compiles the one for its target. Nothing
// else in the tool names a system call.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {

namespace py = pybind11;

// Sets `config`'s argument vector, sys.argv, to the process's own: argv's bytes on POSIX; on
// Windows the wide-character vector that the C runtime parses from the command line (`argv`,
// in the ANSI code page, would lose every character outside it). Needs the runtime
// pre-initialized. Throws std::runtime_error when the vector cannot be set.
void set_arguments(PyConfig* config, int argc, char** argv);

// Points `config` at the tool's own runtime, found beside the real executable (links
// resolved), so that only its standard library and packages are importable, never what the
// user has installed, wherever the tool is unpacked or installed. POSIX: the portable folder's
// runtime/ beside the executable, laid out as on Windows; otherwise the environment runtime/
// beside the executable in the build tree, ../lib/pdf-docinfo/runtime in an installed prefix.
// Windows: runtime\ beside the executable, with the standard library in python311.zip, the
// extension modules, and Lib\site-packages. Throws std::runtime_error naming what is missing.
void locate_runtime(PyConfig* config);

// Holds back the requests to end the process (POSIX: SIGTERM, SIGHUP) that arrive from here
// on, until release_termination(); call before the runtime starts, so that no request can end
// the process by the system's default action while the runtime and pypdf load.
void hold_termination();

// Returns the names, in the runtime's `signal` module, of the signals that ask the process
// to end: SIGTERM and SIGHUP on POSIX, SIGTERM and SIGBREAK on Windows.
std::vector<const char*> termination_signals();

// Delivers the held requests, and all later ones, to the handlers the runtime has for
// termination_signals(). On Windows, closing the console window (or logging off, or shutting
// down) becomes SIGTERM, and the process gets the few seconds Windows allows to unwind.
void release_termination();

// Returns whether the window the process runs in closes the moment the process ends, so that
// whatever it printed last vanishes with it. Windows: the console window was opened for this
// process alone (started by a drop or a double-click). POSIX: the process leads the session of
// the terminal on its standard input, as a terminal program starts the program it was given
// (xterm -e, a desktop entry with Terminal=true); a shell leads the sessions of what it starts,
// and pipes, files and a plain ssh command have no such terminal.
bool window_closes_with_process();

// The POSIX rule from the session facts: the process `pid`, the session it belongs to, and the
// session whose controlling terminal is on standard input (-1 when standard input is not a
// terminal).
inline bool leads_terminal_session(long pid, long session, long terminal_session) {
  return terminal_session != -1 && session == pid && terminal_session == pid;
}

// Writes `text` (UTF-8, lines ending in "\n") in one piece to standard error when `to_error`,
// else to standard output, without the runtime: for a failure before the runtime is up. A
// Windows console gets it through the wide console API, as the runtime writes, and lines ending
// in "\r\n". Never raises; a failed write is not reported.
void write_without_runtime(bool to_error, const std::string& text);

// Waits for one line on standard input without the runtime: the closing pause after a failure
// before the runtime is up. End of input ends it too. Never raises.
void read_line_without_runtime();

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
