// The argument vector on POSIX: the bytes the process was given.
#include "platform/arguments.h"

#include "platform/errors.h"

namespace platform {

void set_arguments(PyConfig* config, int argc, char** argv) {
  check(PyConfig_SetBytesArgv(config, argc, argv));
}

}  // namespace platform
