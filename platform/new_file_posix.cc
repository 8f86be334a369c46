// The output copy's new file on POSIX: a staged file (see StagedFile) that a buffered file
// object of the runtime writes to.
#include "platform/new_file.h"

#include <filesystem>
#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/staged_file.h"

namespace platform {

namespace {

// pypdf writes many small pieces; a large buffer turns them into few system calls.
constexpr int kWriteBuffer = 1 << 20;

// Twelve hexadecimal digits from the system's generator.
std::string unpredictable_suffix() {
  return py::str(py::module_::import("os").attr("urandom")(6).attr("hex")());
}

}  // namespace

struct NewFile::State {
  py::object target;
  std::unique_ptr<StagedFile> staged;
  py::object file;
  bool committed = false;
};

NewFile::NewFile(py::handle target, unsigned mode) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.target = py::reinterpret_borrow<py::object>(target);
  const std::string path = py::bytes(py::module_::import("os").attr("fsencode")(target));
  s.staged = std::make_unique<StagedFile>(system_file_system(), std::filesystem::path(path), mode, unpredictable_suffix);
  if (s.staged->error() != 0) raise_os_error(static_cast<int>(s.staged->error()), target);
  using namespace pybind11::literals;
  try {
    s.file = py::module_::import("io").attr("open")(s.staged->handle(), "wb", "buffering"_a = kWriteBuffer);
  } catch (...) {
    system_file_system().close(s.staged->handle());
    throw;
  }
}

NewFile::~NewFile() {
  State& s = *state_;
  if (s.committed) return;
  try {
    s.file.attr("close")();
  } catch (py::error_already_set&) {
    // The failure that brought us here is the one to report.
  }
  // The staged file goes with its StagedFile.
}

py::handle NewFile::file() const {
  return state_->file;
}

void NewFile::commit() {
  State& s = *state_;
  s.file.attr("flush")();
  const SystemError error = s.staged->commit([&s] { s.file.attr("close")(); });
  if (error != 0) raise_os_error(static_cast<int>(error), s.target);
  s.committed = true;
}

}  // namespace platform
