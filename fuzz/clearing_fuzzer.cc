// The whole clearing on documents made from the fuzzer's bytes (fuzz/document_graph.h): read,
// clone, every pass, unreferenced objects dropped, the copy written beside the input and read
// back with pypdf. Broken when the process crashes (AddressSanitizer sees every Python object
// freed: the runtime allocates them with malloc), when the clearing ends in an internal exception
// rather than a refusal, or when the copy fails fuzz/clearing_check.py: a reference that
// resolves to nothing, a page lost or missing /Contents, /Resources or /MediaBox, an entry the
// clearing removes, a text of the input's document information, of an object the latest
// revision frees or of a file's names on each platform left anywhere, a page's content set
// identifier kept; or when the clearing counts more signatures than the document has
// dictionaries that may be one. The survey the display runs over the same document is broken
// when it raises at all (what it cannot read it says, it never fails), and when what it finds
// differs from what the clearing removed, place by place.
//
// A refusal is an error_already_set of pypdf's PdfReadError (with PdfStreamError,
// FileNotDecryptedError and the other read errors under it) or LimitReachedError (a bound of
// pypdf's reached), or an OSError: what the tool reports as one line about the document. Any
// other Python exception (AttributeError, TypeError, KeyError, IndexError, ValueError,
// RuntimeError of a failed cast, RecursionError, zlib.error ...) comes from our code or from
// pypdf fed by it, and any C++ exception is ours: both abort.
//
// With CLEARING_FUZZER_CRASHES_ONLY=1 in the environment, what the copy fails is printed
// without breaking the run: only crashes and internal exceptions do (to look for those while a
// known fault of the copy is being mended).
//
// Debian's runtime has no frame pointers: ASAN_OPTIONS=fast_unwind_on_free=0 makes a
// use-after-free report say which of our passes freed the object.
//
// With CLEARING_FUZZER_KEEP=<directory> in the environment, each input's document is also
// written there (<directory>/input.pdf), and its copy (input_output.pdf), to look at a seed or a
// crash with other tools.
#include <pybind11/embed.h>
#include <pybind11/pybind11.h>

#include <csignal>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/runtime.h"
#include "docinfo/clearing.h"
#include "docinfo/survey.h"
#include "fuzz/check.h"
#include "fuzz/document_graph.h"

// The build names the checks' module in the checkout; a build that does not finds it from the
// checkout's top.
#ifndef PDF_DOCINFO_CLEARING_CHECK
#define PDF_DOCINFO_CLEARING_CHECK "fuzz/clearing_check.py"
#endif

namespace {

namespace py = pybind11;

// A clearing's progress that nobody watches.
class Quiet : public docinfo::ClearingProgress {
 public:
  void now(docinfo::Stage, HowFar) override {}
  void entries_emptied() override {}
};

// What the target keeps for the whole run: the runtime, the checks' module, the scratch files.
// libFuzzer's entry points take no state, so it is the one global; it is never destroyed, so the
// runtime is never finalized (the process ends from libFuzzer's exit()).
struct Session {
  std::unique_ptr<app::Runtime> runtime;
  py::object check;
  py::object signatures_at_most;
  py::object collect;
  py::object refusals;
  std::filesystem::path input;
  std::filesystem::path output;
  py::object input_text;
  py::object output_text;
  std::string keep;
  bool crashes_only = false;
};

Session* session = nullptr;

// Returns the module fuzz/clearing_check.py, loaded from the checkout. Raises when it is missing.
py::object load_check() {
  py::module_ util = py::module_::import("importlib.util");
  py::object found = util.attr("spec_from_file_location")("clearing_check", PDF_DOCINFO_CLEARING_CHECK);
  py::object module = util.attr("module_from_spec")(found);
  found.attr("loader").attr("exec_module")(module);
  return module;
}

// Returns a new directory for the inputs and their copies, in memory (/dev/shm) where there is
// one, named by the process; removes those of processes that have ended (a crash leaves its
// own behind: it ends by a signal or abort(), without the exit handlers).
std::filesystem::path scratch_directory() {
  const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  const std::string prefix = "clearing-fuzzer-";
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(base, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const auto owner = static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
    if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), ignored);
  }
  std::filesystem::path directory = base / (prefix + std::to_string(::getpid()));
  std::filesystem::remove_all(directory, ignored);
  FUZZ_CHECK(std::filesystem::create_directory(directory));
  return directory;
}

// Writes `bytes` as the file at `path`, replacing it; aborts when that fails.
void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(file.good());
}

// Removes the scratch directory with what is left in it (at exit).
void remove_scratch() {
  if (session != nullptr) std::filesystem::remove_all(session->input.parent_path());
}

// Reports `what` on standard error and aborts, which libFuzzer reports as a crash and saves.
[[noreturn]] void broken(const std::string& what) {
  std::fprintf(stderr, "clearing_fuzzer: broken: %s\n", what.c_str());
  remove_scratch();
  std::abort();
}

// Clears the document; returns what the clearing says it removed, nothing when it refused it.
std::optional<plain::Findings> cleared() {
  try {
    Quiet quiet;
    return docinfo::clear(session->input_text, quiet);
  } catch (py::error_already_set& failure) {
    if (failure.matches(session->refusals)) return std::nullopt;
    broken(std::string("internal exception: ") + failure.what());
  } catch (const std::exception& failure) {
    broken(std::string("C++ exception: ") + failure.what());
  }
}

// Surveys the document as the display does; breaks when the survey raises, or, where it read
// the whole document and the clearing did not refuse it, when it finds another place or count
// than `removed` (what a copy keeps is the survey's alone).
void survey(const std::optional<plain::Findings>& removed) {
  try {
    Quiet quiet;
    const docinfo::Survey survey = docinfo::survey(session->input_text, quiet);
    if (!removed || survey.unread || session->crashes_only) return;
    std::string differences;
    for (const auto& [place, found] : survey.findings.all()) {
      if (place.rule != plain::Rule::kKept && removed->count(place) != found.count) {
        differences += "\n  " + place.entry + ": the survey finds " + std::to_string(found.count) + ", the clearing removes " +
                       std::to_string(removed->count(place));
      }
    }
    for (const auto& [place, found] : removed->all()) {
      if (survey.findings.count(place) == 0) differences += "\n  " + place.entry + ": the survey does not find it";
    }
    if (!differences.empty()) broken("the survey and the clearing" + differences);
  } catch (py::error_already_set& failure) {
    broken(std::string("the survey raised: ") + failure.what());
  } catch (const std::exception& failure) {
    broken(std::string("C++ exception in the survey: ") + failure.what());
  }
}

}  // namespace

// Starts the runtime once (objects in malloc, libFuzzer's signal handlers kept), loads pypdf and
// the checks, and makes the scratch directory.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  session = new Session;
  session->runtime = app::start_runtime(*argc, *argv, app::Embedding{.malloc_objects = true, .runtime_signals = false});
  app::load_modules();
  py::module_::import("logging").attr("getLogger")("pypdf").attr("setLevel")(40);  // ERROR: no notes per input
  py::object check = load_check();
  session->check = check.attr("failures");
  session->signatures_at_most = check.attr("signatures_at_most");
  py::module_ errors = py::module_::import("pypdf.errors");
  session->refusals = py::make_tuple(errors.attr("PdfReadError"), errors.attr("LimitReachedError"),
                                     py::module_::import("builtins").attr("OSError"));
  // What the start-up made stays out of every collection: each input's cyclic garbage (pypdf's
  // documents refer to themselves) is collected after it, quickly.
  py::module_ gc = py::module_::import("gc");
  gc.attr("freeze")();
  session->collect = gc.attr("collect");
  const std::filesystem::path directory = scratch_directory();
  std::atexit(remove_scratch);
  session->input = directory / "input.pdf";
  session->output = directory / "input_output.pdf";
  session->input_text = py::str(session->input.string());
  session->output_text = py::str(session->output.string());
  if (const char* keep = std::getenv("CLEARING_FUZZER_KEEP")) session->keep = keep;
  const char* crashes_only = std::getenv("CLEARING_FUZZER_CRASHES_ONLY");
  session->crashes_only = crashes_only != nullptr && std::string(crashes_only) == "1";
  return 0;
}

// Builds the document of `data`, clears it and checks its copy; aborts on what breaks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzing::GraphDocument document = fuzzing::build_document(data, size);
  write_file(session->input, document.bytes);
  if (!session->keep.empty()) write_file(std::filesystem::path(session->keep) / "input.pdf", document.bytes);
  const std::optional<plain::Findings> removed = cleared();
  if (removed) {
    const size_t signatures = removed->count({plain::Rule::kSignature, "signature"});
    if (!session->keep.empty()) {
      std::filesystem::copy_file(session->output, std::filesystem::path(session->keep) / "input_output.pdf",
                                 std::filesystem::copy_options::overwrite_existing);
    }
    try {
      const auto at_most = session->signatures_at_most(session->input_text).cast<size_t>();
      if (signatures > at_most && !session->crashes_only) {
        broken("the clearing counts " + std::to_string(signatures) + " signatures of at most " + std::to_string(at_most));
      }
      py::list failures = session->check(session->output_text, document.pages,
                                         py::make_tuple(fuzzing::kInfoMarker, fuzzing::kFreedMarker, fuzzing::kPathMarker));
      if (!failures.empty()) {
        std::string all;
        for (py::handle failure : failures) all += "\n  " + failure.cast<std::string>();
        if (!session->crashes_only) broken("the copy" + all);
        std::fprintf(stderr, "clearing_fuzzer: the copy%s\n", all.c_str());
      }
    } catch (py::error_already_set& failure) {
      broken(std::string("the document or its copy cannot be read back: ") + failure.what());
    }
  }
  std::filesystem::remove(session->output);
  survey(removed);
  session->collect();
  return 0;
}
