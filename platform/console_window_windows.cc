// The window on Windows: a console opened for this process alone closes with it.
#include "platform/console_window.h"

#include <windows.h>

namespace platform {

bool window_closes_with_process() {
  DWORD processes[2];
  return ::GetConsoleProcessList(processes, 2) == 1;
}

}  // namespace platform
