// The argument vector on Windows: the wide command line, split as the C runtime splits it for
// wmain.
#include "platform/arguments.h"

#include <windows.h>

#include <shellapi.h>

#include <stdexcept>

#include "platform/errors.h"

namespace platform {

void set_arguments(PyConfig* config, int /*argc*/, char** /*argv*/) {
  int count = 0;
  LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr) throw std::runtime_error("cannot read the command line");
  const PyStatus status = PyConfig_SetArgv(config, count, arguments);
  ::LocalFree(static_cast<HLOCAL>(arguments));
  check(status);
}

}  // namespace platform
