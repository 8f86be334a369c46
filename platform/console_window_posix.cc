// The window on POSIX: a terminal program's window closes with the program it started.
#include "platform/console_window.h"

#include <termios.h>
#include <unistd.h>

#include "platform/terminal_session_posix.h"

namespace platform {

bool window_closes_with_process() {
  return leads_terminal_session(::getpid(), ::getsid(0), ::tcgetsid(STDIN_FILENO));
}

}  // namespace platform
