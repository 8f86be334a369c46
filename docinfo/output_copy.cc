#include "docinfo/output_copy.h"

#include <cerrno>

#include "platform/errors.h"
#include "platform/new_file.h"

namespace docinfo {

py::str output_copy_path(py::handle full_path) {
  py::object stem = py::module_::import("os").attr("path").attr("splitext")(full_path)[py::int_(0)];
  return py::str(stem + py::str("_output.pdf"));
}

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

void write_output_copy(py::handle full_path, const std::function<void(py::handle file)>& fill) {
  py::module_ os = py::module_::import("os");
  py::object path = os.attr("path");
  py::str output = output_copy_path(full_path);

  if (path.attr("exists")(output).cast<bool>()) {
    if (path.attr("samefile")(full_path, output).cast<bool>()) {
      py::object same_file = py::module_::import("shutil").attr("SameFileError");
      py::set_error(same_file, py::str("{!r} and {!r} are the same file: the input would be replaced by "
                                       "its own copy").format(full_path, output));
      throw py::error_already_set();
    }
    if (!os.attr("access")(output, os.attr("W_OK")).cast<bool>()) {
      platform::raise_os_error(EACCES, output, "Permission denied: an earlier copy is write-protected");
    }
  }

  const auto mode = os.attr("stat")(full_path).attr("st_mode").cast<unsigned>();
  platform::NewFile copy(output, mode);
  fill(copy.file());
  copy.commit();
}

}  // namespace docinfo
