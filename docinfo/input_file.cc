#include "docinfo/input_file.h"

#include <cerrno>

#include "platform/runtime_files.h"

namespace docinfo {

void require_regular_file(py::handle path) {
  py::object status;
  try {
    status = py::module_::import("os").attr("stat")(path);
  } catch (py::error_already_set& e) {
    // A missing or unreachable file is reported by the reader that opens it.
    if (e.matches(PyExc_OSError)) return;
    throw;
  }
  const auto mode = status.attr("st_mode").cast<unsigned long>();
  py::module_ stat = py::module_::import("stat");
  if (stat.attr("S_ISREG")(mode).cast<bool>()) return;
  if (stat.attr("S_ISDIR")(mode).cast<bool>()) platform::raise_os_error(EISDIR, path, "Is a directory");
  platform::raise_os_error(EINVAL, path, "Not a regular file");
}

}  // namespace docinfo
