#include "docinfo/output_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace docinfo {

namespace {

// pypdf writes many small pieces; a large buffer turns them into few system calls.
constexpr int kWriteBuffer = 1 << 20;

[[noreturn]] void raise_os_error(int error, py::handle filename) {
  errno = error;
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, filename.ptr());
  throw py::error_already_set();
}

std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The temporary file until it is renamed: removes it, and closes it, unless committed.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& directory)
      : path_(directory + "/.pdf-docinfo-XXXXXX") {
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  ~TemporaryFile() {
    if (committed_ || fd_ < 0) return;
    if (file_) {
      try {
        file_.attr("close")();
      } catch (py::error_already_set&) {
        // The failure that brought us here is the one to report.
      }
    } else if (fd_ >= 0) {
      ::close(fd_);
    }
    ::unlink(path_.c_str());
  }

  bool created() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Wraps the descriptor in a buffered binary file object that owns it.
  py::handle open() {
    using namespace pybind11::literals;
    file_ = py::module_::import("io").attr("open")(fd_, "wb", "buffering"_a = kWriteBuffer);
    return file_;
  }

  void commit() { committed_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  py::object file_;
  bool committed_ = false;
};

}  // namespace

py::str output_copy_path(py::handle full_path) {
  py::object stem = py::module_::import("os").attr("path").attr("splitext")(full_path)[py::int_(0)];
  return py::str(stem + py::str("_output.pdf"));
}

void replace_file(py::handle path, const std::function<void(py::handle file)>& fill) {
  const std::string target = py::bytes(py::module_::import("os").attr("fsencode")(path));
  const std::string directory = directory_of(target);

  TemporaryFile temporary(directory);
  if (!temporary.created()) raise_os_error(errno, path);

  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(temporary.fd(), 0666 & ~mask) != 0) raise_os_error(errno, path);

  py::handle file = temporary.open();
  fill(file);
  file.attr("flush")();
  if (::fsync(temporary.fd()) != 0) raise_os_error(errno, path);
  file.attr("close")();

  if (::rename(temporary.path().c_str(), target.c_str()) != 0) raise_os_error(errno, path);
  temporary.commit();

  // The rename itself is durable only once the directory is synced.
  const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) raise_os_error(errno, path);
  const int synced = ::fsync(dir_fd);
  const int error = errno;
  ::close(dir_fd);
  if (synced != 0 && error != EINVAL) raise_os_error(error, path);
}

}  // namespace docinfo
