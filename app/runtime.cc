#include "app/runtime.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "pdfbridge/pypdf.h"

namespace app {

namespace {

void check(PyStatus status) {
  if (PyStatus_Exception(status)) {
    throw std::runtime_error(status.err_msg != nullptr ? status.err_msg : "cannot start Python");
  }
}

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

}  // namespace

std::unique_ptr<py::scoped_interpreter> start_runtime(int argc, char** argv) {
  const std::string environment = find_environment();

  PyPreConfig preconfig;
  PyPreConfig_InitIsolatedConfig(&preconfig);
  preconfig.utf8_mode = 1;
  check(Py_PreInitialize(&preconfig));

  PyConfig config;
  PyConfig_InitIsolatedConfig(&config);
  config.install_signal_handlers = 1;
  config.write_bytecode = 0;
  PyStatus status = PyConfig_SetBytesString(&config, &config.executable,
                                            (environment + "/bin/python3.11").c_str());
  if (PyStatus_Exception(status)) PyConfig_Clear(&config);
  check(status);
  // Takes ownership of the config; the program's directory stays off sys.path.
  return std::make_unique<py::scoped_interpreter>(&config, argc, argv, false);
}

void load_modules() {
  // A run is short and keeps nearly everything it allocates until it ends; the cyclic
  // collector would only walk the growing heap again and again (a fifth of the time of a large
  // clearing, and of importing pypdf). Reference counting still frees all else.
  py::module_::import("gc").attr("disable")();
  py::module_::import("site");
  py::module_::import("sys");
  py::module_::import("os");
  pdfbridge::load();
}

void end_on_termination() {
  // The C module under `signal`: the same handlers, without building the signal enums (about
  // 1 ms of every start).
  py::module_ signal = py::module_::import("_signal");
  py::cpp_function raise_exit([](int signum, const py::object&) {
    PyErr_Format(PyExc_SystemExit, "terminated by signal %d", signum);
    throw py::error_already_set();
  });
  signal.attr("signal")(signal.attr("SIGTERM"), raise_exit);
  signal.attr("signal")(signal.attr("SIGHUP"), raise_exit);
}

void leave_heap_to_exit() {
  PyObject* gc = PyImport_ImportModule("gc");
  PyObject* frozen = gc != nullptr ? PyObject_CallMethod(gc, "freeze", nullptr) : nullptr;
  if (frozen == nullptr) PyErr_Clear();
  Py_XDECREF(frozen);
  Py_XDECREF(gc);
}

namespace {

void print_failure(py::error_already_set& failure) {
  failure.restore();
  if (PyErr_ExceptionMatches(PyExc_SystemExit)) {
    // PyErr_Print would end the process here; a SystemExit is reported like any failure.
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    PyErr_Display(type, value, traceback);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
  } else {
    PyErr_Print();
  }
}

void flush_stdout() {
  py::module_::import("sys").attr("stdout").attr("flush")();
}

}  // namespace

int run_reporting_failure(void (*body)()) {
  try {
    body();
    flush_stdout();
    return 0;
  } catch (py::error_already_set& failure) {
    print_failure(failure);
  } catch (const std::exception& failure) {
    PyErr_SetString(PyExc_RuntimeError, failure.what());
    PyErr_Print();
  }
  // What was printed before the failure still goes out; a stdout that cannot take it is
  // already part of the failure being reported.
  try {
    flush_stdout();
  } catch (py::error_already_set&) {
  }
  return 1;
}

}  // namespace app
