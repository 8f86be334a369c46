#include "app/runtime.h"

#include "pdfbridge/document.h"
#include "platform/errors.h"
#include "platform/arguments.h"
#include "platform/runtime_location.h"
#include "platform/termination.h"

namespace app {

Runtime::~Runtime() {
  try {
    py::finalize_interpreter();
  } catch (...) {
    // Nothing is left to report to once the runtime is gone.
  }
}

std::unique_ptr<Runtime> start_runtime(int argc, char** argv, Embedding embedding) {
  if (embedding.runtime_signals) platform::hold_termination();

  PyPreConfig preconfig;
  PyPreConfig_InitIsolatedConfig(&preconfig);
  preconfig.utf8_mode = 1;
  if (embedding.malloc_objects) preconfig.allocator = PYMEM_ALLOCATOR_MALLOC;
  platform::check(Py_PreInitialize(&preconfig));

  PyConfig config;
  PyConfig_InitIsolatedConfig(&config);
  config.install_signal_handlers = embedding.runtime_signals ? 1 : 0;
  // A fault in native code (the runtime's, an extension module's, ours) leaves a report: the
  // fatal error and the Python traceback on standard error, and a nonzero status.
  config.faulthandler = embedding.runtime_signals ? 1 : 0;
  config.write_bytecode = 0;
  try {
    platform::set_arguments(&config, argc, argv);
    platform::locate_runtime(&config);
  } catch (...) {
    PyConfig_Clear(&config);
    throw;
  }
  // Started here rather than by pybind11, which would set the argument vector again from bytes.
  const PyStatus status = Py_InitializeFromConfig(&config);
  PyConfig_Clear(&config);
  platform::check(status);
  return std::make_unique<Runtime>();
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
  for (const char* name : platform::termination_signals()) {
    signal.attr("signal")(signal.attr(name), raise_exit);
  }
  platform::release_termination();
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

Ending run_reporting_failure(void (*body)()) {
  Ending ending = Ending::kFailed;
  try {
    body();
    flush_stdout();
    return Ending::kCompleted;
  } catch (...) {
    platform::set_error_from_current_exception();
    py::error_already_set failure;
    // SystemExit comes only from the termination handlers.
    if (failure.matches(PyExc_KeyboardInterrupt) || failure.matches(PyExc_SystemExit)) {
      ending = Ending::kStopped;
    }
    print_failure(failure);
  }
  // What was printed before the failure still goes out; a stdout that cannot take it is
  // already part of the failure being reported.
  try {
    flush_stdout();
  } catch (py::error_already_set&) {
  }
  return ending;
}

}  // namespace app
