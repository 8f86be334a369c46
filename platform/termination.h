// Requests to end the process (a termination signal, the console window closing): held while
// the runtime starts, then delivered to the runtime's handlers.
#pragma once

#include <vector>

namespace platform {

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

}  // namespace platform
