// Start-up of the embedded Python runtime, once per process.
#pragma once

#include <pybind11/embed.h>

#include <memory>

namespace app {

namespace py = pybind11;

// Ends the runtime when destroyed.
class Runtime {
 public:
  Runtime() = default;
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
};

// How the runtime is embedded: as the tool embeds it (the defaults), or in the whole-document fuzz
// target (fuzz/clearing_fuzzer.cc), whose sanitizers must see every object and keep the signals.
struct Embedding {
  // Python's objects come from the C library's malloc instead of pymalloc's arenas, so that
  // AddressSanitizer sees each one freed (slower: the tool keeps pymalloc).
  bool malloc_objects = false;
  // The runtime's signal handlers (Ctrl+C as KeyboardInterrupt), its fault handler and the
  // termination requests held until end_on_termination(), as the tool has them. Off, the
  // process's own handlers stay (libFuzzer's and AddressSanitizer's) and nothing is held.
  bool runtime_signals = true;
};

// Starts the runtime from the tool's own Python files, found from the real executable (see
// platform::locate_runtime), so that only those packages are importable, never the system's
// or the user's. The runtime is isolated from the user's Python set-up: PYTHON* variables,
// the user site, the registry, the current directory and the program's directory change
// nothing. Text is UTF-8 under any locale (undecodable bytes are surrogate-escaped), Ctrl+C
// raises KeyboardInterrupt, no bytecode is written. sys.argv is the process's argument vector
// unchanged (`argc`, `argv` on POSIX; see platform::set_arguments). Termination requests are
// held from the start until end_on_termination(), all of it as `embedding` says. Throws
// std::runtime_error when the runtime cannot start.
std::unique_ptr<Runtime> start_runtime(int argc, char** argv, Embedding embedding = {});

// Imports site, sys, os and pypdf, in that order, with the cyclic garbage collector switched
// off for the rest of the run. Raises error_already_set when one is missing.
void load_modules();

// Turns the termination signals (SIGTERM, and SIGHUP when the terminal window is closed; on
// Windows the console window closed) into a SystemExit failure raised where the run is, so
// that it unwinds like any failure: a copy being written is removed, not left half-written.
// Requests held since start-up are delivered now. Needs the runtime started.
void end_on_termination();

// Hands what the run leaves alive to the end of the process: pypdf's documents refer to
// themselves, so they outlive the run as cyclic garbage, and the runtime's shutdown would walk
// and free them object by object (a twentieth of a large clearing) when the process ends anyway.
// Files and streams are not affected: the run closes what it opened. Never raises.
void leave_heap_to_exit();

// How a run ended: completed; failed; or stopped by the user (Ctrl+C, Ctrl+Break) or by a
// request to end (termination signals, the window closed), which also fails it.
enum class Ending { kCompleted, kFailed, kStopped };

// Runs `body`; when it raises, writes the runtime's failure report (trace, kind, message) to
// standard error, a C++ exception's as the runtime's error that
// platform::set_error_from_current_exception makes of it. Returns kCompleted when `body`
// returned and standard output could be flushed.
Ending run_reporting_failure(void (*body)());

}  // namespace app
