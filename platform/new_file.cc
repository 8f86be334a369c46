// The output copy's new file: a staged file (see StagedFile) that a buffered file object of the
// runtime writes to. What differs between systems is beneath it (runtime_files.h, file_system.h).
#include "platform/new_file.h"

#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/runtime_files.h"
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
  s.staged = std::make_unique<StagedFile>(system_file_system(), system_path(target), mode, unpredictable_suffix);
  if (s.staged->error() != 0) raise_system_error(s.staged->error(), target);
  s.file = runtime_file(s.staged->handle(), kWriteBuffer);
}

NewFile::~NewFile() {
  State& s = *state_;
  if (s.committed) return;
  try {
    s.file.attr("close")();
  } catch (py::error_already_set&) {
    // The failure that brought us here is the one to report.
  }
  // The staged file goes with its StagedFile, once closed: Windows removes no open file.
}

py::handle NewFile::file() const {
  return state_->file;
}

void NewFile::commit() {
  State& s = *state_;
  s.file.attr("flush")();
  const SystemError error = s.staged->commit([&s] { s.file.attr("close")(); });
  if (error != 0) raise_system_error(error, s.target);
  s.committed = true;
}

}  // namespace platform
