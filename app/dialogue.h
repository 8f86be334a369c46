// The dialogue of one run, from the argument gate to the closing pause.
#pragma once

#include <pybind11/pybind11.h>

namespace app {

namespace py = pybind11;

// Returns the absolute, normalized path that `argument` (a path text) names, as
// os.path.abspath makes it. Where abspath's removal of a ".." as text would name another
// directory than the system reaches through a link before that "..", returns the argument's
// directory with its links resolved, followed by its name. Never raises for a path that does
// not exist.
py::str absolute_path(py::handle argument);

// Writes the heading line, then one line per document information entry of the PDF file at
// `path` (see docinfo::read_entries): the key, " : ", the value's text form, both shown
// terminal-safe. A document without document information lists no entries; that is not an
// error. A failure raises error_already_set after the heading. Then standard error tells what
// else describes the document, as a clearing would remove it (see docinfo::survey and
// display_summary); a document whose other objects cannot be read says so there, and is not a
// failure. On a terminal, a long listing and survey show a status line.
void display(py::handle path);

// Writes "メタデータを削除します↓", makes the output copy of the document at `full_path` (see
// docinfo::clear), writing "metadata deleted." once its entries are emptied, says on standard
// error when the document was signed and its copy is not, then lists the copy's entries as
// display() does, and names on standard error each kind of describing data removed, with counts
// (see removal_summary). Failures raise error_already_set. On a terminal, a long clearing shows
// a status line.
void clear(py::handle full_path);

// Takes the document path from sys.argv[1] (further arguments are ignored), echoes its absolute
// form and extension, asks what to do and runs the clearing ("d" exactly) or the display (any
// other reply), then pauses for one line. Returns early, having said why, when no path was given
// or its extension is not exactly ".pdf". Failures, end of input and Ctrl+C at a prompt among
// them, raise error_already_set.
void run_dialogue();

// The line of the closing pause.
inline constexpr const char* kClosing = "終了するにはキーを押してください";

// The whole run: loads the modules, runs the dialogue, and reports a failure. Returns the exit
// status, 0 or 1. When `window_closes` (platform::window_closes_with_process()), the window
// closes as soon as the process ends, so a failure report is followed by the closing line and a
// pause for one line, as a completed run is; not when the user stopped the run (Ctrl+C,
// Ctrl+Break) or it was asked to end. Needs the runtime started.
int run(bool window_closes);

}  // namespace app
