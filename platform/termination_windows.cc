// Termination requests on Windows: the console window closing, logging off and shutting down,
// made SIGTERM for the runtime; Ctrl+Break is the C runtime's SIGBREAK.
#include "platform/termination.h"

#include <windows.h>

#include <Python.h>

#include <csignal>

namespace platform {

namespace {

// Closing the console window (or logging off, or shutting down) ends the run as SIGTERM does.
// Windows ends the process a few seconds after this handler starts, or as soon as it returns;
// it waits here while the main thread unwinds, and the process ends when the run has.
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      PyErr_SetInterruptEx(SIGTERM);
      ::Sleep(INFINITE);
      return TRUE;
    default:
      // Ctrl+C and Ctrl+Break: the C runtime's own handler makes them SIGINT and SIGBREAK.
      return FALSE;
  }
}

}  // namespace

void hold_termination() {
  // Nothing asks a Windows console program to end before release_termination() but the
  // console window closing, which the default handler answers by ending the process; no file
  // of the run exists yet then.
}

std::vector<const char*> termination_signals() {
  return {"SIGTERM", "SIGBREAK"};
}

void release_termination() {
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace platform
