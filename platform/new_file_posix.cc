// The output copy's new file on POSIX: mkostemp beside the target, rename over it.
#include "platform/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/errors.h"

namespace platform {

namespace {

std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// pypdf writes many small pieces; a large buffer turns them into few system calls.
constexpr int kWriteBuffer = 1 << 20;

}  // namespace

struct NewFile::State {
  py::object target;
  std::string target_path;
  std::string temporary_path;
  int fd = -1;
  py::object file;
  bool committed = false;
};

NewFile::NewFile(py::handle target, unsigned mode) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.target = py::reinterpret_borrow<py::object>(target);
  s.target_path = py::bytes(py::module_::import("os").attr("fsencode")(target));
  s.temporary_path = directory_of(s.target_path) + "/.pdf-docinfo-XXXXXX";
  s.fd = ::mkostemp(s.temporary_path.data(), O_CLOEXEC);
  if (s.fd < 0) raise_os_error(errno, target);

  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(s.fd, mode & 0777 & ~mask) != 0) raise_os_error(errno, target);

  using namespace pybind11::literals;
  s.file = py::module_::import("io").attr("open")(s.fd, "wb", "buffering"_a = kWriteBuffer);
}

NewFile::~NewFile() {
  State& s = *state_;
  if (s.committed || s.fd < 0) return;
  if (s.file) {
    try {
      s.file.attr("close")();
    } catch (py::error_already_set&) {
      // The failure that brought us here is the one to report.
    }
  } else {
    ::close(s.fd);
  }
  ::unlink(s.temporary_path.c_str());
}

py::handle NewFile::file() const {
  return state_->file;
}

void NewFile::commit() {
  State& s = *state_;
  s.file.attr("flush")();
  if (::fsync(s.fd) != 0) raise_os_error(errno, s.target);
  s.file.attr("close")();

  if (::rename(s.temporary_path.c_str(), s.target_path.c_str()) != 0) {
    raise_os_error(errno, s.target);
  }
  s.committed = true;

  // The rename itself is durable only once the directory is synced. A directory that cannot be
  // opened (write and search permission without read) cannot be synced; the copy is complete.
  const int dir_fd = ::open(directory_of(s.target_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  const int synced = ::fsync(dir_fd);
  const int error = errno;
  ::close(dir_fd);
  if (synced != 0 && error != EINVAL) raise_os_error(error, s.target);
}

}  // namespace platform
