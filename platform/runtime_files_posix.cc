// The system's files as the runtime sees them, on POSIX: bytes paths, descriptors, errno.
#include "platform/runtime_files.h"

#include <string>

#include "platform/errors.h"

namespace platform {

std::filesystem::path system_path(py::handle path) {
  return std::string(py::bytes(py::module_::import("os").attr("fsencode")(path)));
}

py::object runtime_file(intptr_t handle, int buffer) {
  using namespace pybind11::literals;
  try {
    return py::module_::import("io").attr("open")(handle, "wb", "buffering"_a = buffer);
  } catch (...) {
    plain::system_file_system().close(handle);
    throw;
  }
}

void raise_system_error(plain::SystemError error, py::handle filename) {
  raise_os_error(static_cast<int>(error), filename);
}

}  // namespace platform
