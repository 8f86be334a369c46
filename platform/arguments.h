// The process's argument vector, given to the runtime as sys.argv.
#pragma once

#include <Python.h>

namespace platform {

// Sets `config`'s argument vector, sys.argv, to the process's own: argv's bytes on POSIX; on
// Windows the wide-character vector that the C runtime parses from the command line (`argv`,
// in the ANSI code page, would lose every character outside it). Needs the runtime
// pre-initialized. Throws std::runtime_error when the vector cannot be set.
void set_arguments(PyConfig* config, int argc, char** argv);

}  // namespace platform
