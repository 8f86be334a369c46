#include "docinfo/output_copy.h"

#include <cerrno>

#include <string>

#include "plain/staged_file.h"
#include "platform/runtime_files.h"

namespace docinfo {

namespace {

// pypdf writes many small pieces; a large buffer turns them into few system calls.
constexpr int kWriteBuffer = 1 << 20;

// Twelve hexadecimal digits from the system's generator.
std::string unpredictable_suffix() {
  return py::str(py::module_::import("os").attr("urandom")(6).attr("hex")());
}

// Closes `file` after a failure, which is the one to report: the file's own goes unsaid.
void close_after_failure(const py::object& file) {
  try {
    file.attr("close")();
  } catch (py::error_already_set&) {
  }
}

}  // namespace

py::str output_copy_path(py::handle full_path) {
  py::object stem = py::module_::import("os").attr("path").attr("splitext")(full_path)[py::int_(0)];
  return py::str(stem + py::str("_output.pdf"));
}

void write_output_copy(py::handle full_path, const std::function<void(py::handle file)>& fill,
                       plain::FileSystem& files) {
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
  // The staged file goes with `staged` unless it is committed, once its file object is closed:
  // on Windows the name of an open file goes only when it is closed.
  plain::StagedFile staged(files, platform::system_path(output), mode, unpredictable_suffix);
  if (staged.error() != 0) platform::raise_os_error(staged.error(), output);
  py::object file = platform::runtime_file(staged.handle(), kWriteBuffer);
  plain::SystemError error = 0;
  try {
    fill(file);
    file.attr("flush")();
    error = staged.commit([&file] { file.attr("close")(); });
  } catch (...) {
    close_after_failure(file);
    throw;
  }
  if (error != 0) platform::raise_os_error(error, output);
}

}  // namespace docinfo
