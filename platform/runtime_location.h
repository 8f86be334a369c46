// Where the tool's own runtime is: its standard library and packages, never the user's.
#pragma once

#include <Python.h>

namespace platform {

// Points `config` at the tool's own runtime, found beside the real executable (links
// resolved), so that only its standard library and packages are importable, never what the
// user has installed, wherever the tool is unpacked or installed. POSIX: the portable folder's
// runtime/ beside the executable, laid out as on Windows; otherwise the environment runtime/
// beside the executable in the build tree, ../lib/pdf-docinfo/runtime in an installed prefix.
// Windows: runtime\ beside the executable, with the standard library in python3N.zip, the
// extension modules, and Lib\site-packages. Throws std::runtime_error naming what is missing.
void locate_runtime(PyConfig* config);

}  // namespace platform
