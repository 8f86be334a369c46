#include "app/dialogue.h"

#include <string>
#include <vector>

#include "app/progress_line.h"
#include "app/runtime.h"
#include "app/summary.h"
#include "console/console.h"
#include "console/terminal_safe.h"
#include "docinfo/clearing.h"
#include "docinfo/listing.h"
#include "docinfo/output_copy.h"
#include "docinfo/survey.h"

namespace app {

namespace {

// Whether a ".." comes before the last name of `argument`: only then can removing it as text
// name another directory than the system reaches.
bool has_parent_step(py::handle argument, const py::module_& os) {
  auto text = py::reinterpret_borrow<py::object>(argument);
  py::object altsep = os.attr("altsep");
  if (!altsep.is_none()) text = text.attr("replace")(altsep, os.attr("sep"));
  py::list parts = text.attr("split")(os.attr("sep"));
  py::object pardir = os.attr("pardir");
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (py::object(parts[i]).equal(pardir)) return true;
  }
  return false;
}

// The failure's report is on standard error; the window stays until the user has read it.
void pause_after_failure() {
  try {
    console::print(kClosing);
    console::read_line();
  } catch (py::error_already_set&) {
    // End of input or Ctrl+C here ends the pause; the run has failed already.
  }
}

// The clearing's own line between its stages.
class ClearingDialogue : public docinfo::ClearingProgress {
 public:
  void now(docinfo::Stage stage, HowFar how_far) override { status_.now(stage, std::move(how_far)); }
  void entries_emptied() override { console::print("metadata deleted."); }

 private:
  ProgressLine status_;
};

// The survey's stages on the status line: its walk is not a clearing, nothing is changed.
class SurveyLine : public docinfo::Progress {
 public:
  void now(docinfo::Stage stage, HowFar how_far) override {
    if (stage == docinfo::Stage::kClearing) {
      status_.show("looking for what describes the document");
    } else {
      status_.now(stage, std::move(how_far));
    }
  }

 private:
  ProgressLine status_;
};

// The line that tells the user that the copy of a signed document is not signed.
std::string unsigned_note(size_t signatures) {
  return "The document was signed (" + std::to_string(signatures) +
         (signatures == 1 ? " signature" : " signatures") +
         "); its copy is not: a signature holds only for the exact bytes it signed.";
}

// The line that tells the user that the files given after the first were not handled.
std::string further_files_note(size_t further) {
  return std::to_string(further) + (further == 1 ? " more file was" : " more files were") +
         " given and " + (further == 1 ? "is" : "are") +
         " not handled: the tool takes one file a run (README: Many files)";
}


// Writes the heading line and the entries of the document at `path`, as display() does; returns
// the document, opened, for its survey.
pdfbridge::Reader list(py::handle path) {
  console::print("メタデータを表示します↓");
  ProgressLine status;
  pdfbridge::Reader document = docinfo::open_document(path, status);
  const std::vector<docinfo::Entry> entries = docinfo::read_entries(document);
  py::object print = console::print_function();
  py::str colon(":");
  size_t listed = 0;
  status.show("listing", [&] {
    return grouped(listed) + " of " + grouped(entries.size()) + " entries";
  });
  for (const docinfo::Entry& entry : entries) {
    console::clear_status();
    print(console::terminal_safe(entry.key), colon, console::terminal_safe(entry.value));
    ++listed;
  }
  // The entries and their count go before the sign does: nothing may ask them any more.
  status.show("listing");
  return document;
}

}  // namespace

void display(py::handle path) {
  pdfbridge::Reader document = list(path);
  docinfo::Survey survey;
  {
    // The sign of work ends with the survey, before its lines.
    SurveyLine status;
    survey = docinfo::survey(document, status);
  }
  for (const std::string& line : display_summary(survey.findings, survey.unread)) console::note(line);
}

void clear(py::handle full_path) {
  console::print("メタデータを削除します↓");
  plain::Findings removed(false);
  {
    // The sign of work ends with the clearing, before the note and the listing.
    ClearingDialogue dialogue;
    removed = docinfo::clear(full_path, dialogue);
  }
  if (const size_t signatures = signatures_found(removed); signatures > 0) console::note(unsigned_note(signatures));
  list(docinfo::output_copy_path(full_path));
  if (const std::string summary = removal_summary(removed); !summary.empty()) console::note(summary);
}

py::str absolute_path(py::handle argument) {
  py::module_ os = py::module_::import("os");
  py::object path = os.attr("path");
  py::str full_path = path.attr("abspath")(argument);
  if (!has_parent_step(argument, os)) return full_path;

  py::object given_directory = path.attr("dirname")(path.attr("join")(os.attr("getcwd")(), argument));
  try {
    if (path.attr("samefile")(given_directory, path.attr("dirname")(full_path)).cast<bool>()) {
      return full_path;
    }
  } catch (py::error_already_set& e) {
    // A directory that does not exist is not reached through a link either.
    if (!e.matches(PyExc_OSError)) throw;
    return full_path;
  }
  return py::str(path.attr("join")(path.attr("realpath")(given_directory),
                                   path.attr("basename")(full_path)));
}

void run_dialogue() {
  py::list argv = py::module_::import("sys").attr("argv");
  if (argv.size() <= 1) {
    console::print("pdfファイルをexeにドラックアンドドロップしてください");
    return;
  }

  py::object path = py::module_::import("os").attr("path");
  py::str full_path = absolute_path(argv[1]);
  py::str ext = path.attr("splitext")(full_path)[py::int_(1)];
  console::print(py::str("file path: ") + console::terminal_safe(full_path));
  console::print(py::str("file extension:") + console::terminal_safe(ext));
  if (argv.size() > 2) console::note(further_files_note(argv.size() - 2));
  if (!ext.equal(py::str(".pdf"))) {
    console::print("ドラックしたファイルはpdfファイルではありません");
    return;
  }

  py::str user_input = console::read_line(
      "How do you handle this file's metadata ? (d: delete, other: not delete, display metadata): ");
  if (user_input.equal(py::str("d"))) {
    clear(full_path);
  } else {
    display(full_path);
  }

  console::print(kClosing);
  console::read_line();
}

int run(bool window_closes) {
  const Ending ending = run_reporting_failure([] {
    // Before anything loads, so that a termination request during the imports is a failure
    // like any other.
    end_on_termination();
    load_modules();
    console::route_package_warnings();
    run_dialogue();
  });
  if (ending == Ending::kFailed && window_closes) pause_after_failure();
  leave_heap_to_exit();
  return ending == Ending::kCompleted ? 0 : 1;
}

}  // namespace app
