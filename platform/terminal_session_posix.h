// The POSIX rule behind window_closes_with_process(), apart from the system calls that give
// its facts.
#pragma once

namespace platform {

// Whether the process `pid`, in the session `session`, leads the session whose controlling
// terminal is on standard input (`terminal_session`, -1 when standard input is not a terminal).
inline bool leads_terminal_session(long pid, long session, long terminal_session) {
  return terminal_session != -1 && session == pid && terminal_session == pid;
}

}  // namespace platform
