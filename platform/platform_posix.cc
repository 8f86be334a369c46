// The platform seam on Linux and other POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/platform.h"

#include "platform/errors.h"

namespace platform {

namespace {

std::string executable_directory() {
  std::string path(4096, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) throw std::runtime_error(std::string("cannot find the executable: ") + std::strerror(errno));
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.rfind('/'));
}

// The environment beside the executable in the build tree, or under lib/ in an installed prefix.
std::string find_environment() {
  const std::string directory = executable_directory();
  const std::string candidates[] = {directory + "/runtime",
                                    directory + "/../lib/pdf-docinfo/runtime"};
  for (const std::string& candidate : candidates) {
    struct stat st{};
    if (::stat((candidate + "/pyvenv.cfg").c_str(), &st) != 0) continue;
    char* resolved = ::realpath(candidate.c_str(), nullptr);
    if (resolved == nullptr) continue;
    std::string environment(resolved);
    std::free(resolved);
    return environment;
  }
  throw std::runtime_error("the Python environment is missing: neither " + candidates[0] +
                           " nor " + candidates[1] + " exists");
}

sigset_t termination_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// pypdf writes many small pieces; a large buffer turns them into few system calls.
constexpr int kWriteBuffer = 1 << 20;

}  // namespace

void set_arguments(PyConfig* config, int argc, char** argv) {
  check(PyConfig_SetBytesArgv(config, argc, argv));
}

void locate_runtime(PyConfig* config) {
  // The portable folder: a runtime of its own beside the executable, laid out as on Windows,
  // which is its home and whose search path is set here (neither the current directory nor
  // anything of the machine's Python on it).
  const std::string directory = executable_directory();
  const std::string home = directory + "/runtime";
  struct stat st{};
  if (::stat((home + "/python311.zip").c_str(), &st) == 0) {
    check(PyConfig_SetBytesString(config, &config->home, home.c_str()));
    const std::string paths[] = {home + "/python311.zip", home, home + "/Lib/site-packages"};
    for (const std::string& path : paths) {
      wchar_t* wide = Py_DecodeLocale(path.c_str(), nullptr);
      if (wide == nullptr) throw std::runtime_error("cannot decode the runtime's path " + path);
      const PyStatus status = PyWideStringList_Append(&config->module_search_paths, wide);
      PyMem_RawFree(wide);
      check(status);
    }
    config->module_search_paths_set = 1;
    return;
  }
  // A venv made from Debian's python3.11: with its interpreter link as the executable, the
  // runtime takes the venv as its prefix and `site` adds only the venv's site-packages.
  const std::string environment = find_environment();
  check(PyConfig_SetBytesString(config, &config->executable,
                                (environment + "/bin/python3.11").c_str()));
}

void hold_termination() {
  const sigset_t set = termination_set();
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

std::vector<const char*> termination_signals() {
  return {"SIGTERM", "SIGHUP"};
}

void release_termination() {
  const sigset_t set = termination_set();
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool window_closes_with_process() {
  return leads_terminal_session(::getpid(), ::getsid(0), ::tcgetsid(STDIN_FILENO));
}

void write_without_runtime(bool to_error, const std::string& text) {
  std::FILE* stream = to_error ? stderr : stdout;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

void read_line_without_runtime() {
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
}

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
