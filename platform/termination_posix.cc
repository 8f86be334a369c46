// Termination requests on POSIX: SIGTERM and SIGHUP, blocked until the runtime handles them.
#include "platform/termination.h"

#include <csignal>

namespace platform {

namespace {

sigset_t termination_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void hold_termination() {
  const sigset_t set = termination_set();
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

std::vector<const char*> termination_signals() {
  return {"SIGTERM", "SIGHUP"};
}

void release_termination() {
  const sigset_t set = termination_set();
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace platform
