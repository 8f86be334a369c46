#include "app/dialogue.h"

#include "app/runtime.h"
#include "console/console.h"
#include "docinfo/clearing.h"
#include "docinfo/listing.h"

namespace app {

void run_dialogue() {
  py::list argv = py::module_::import("sys").attr("argv");
  if (argv.size() <= 1) {
    console::print("pdfファイルをexeにドラックアンドドロップしてください");
    return;
  }

  py::object path = py::module_::import("os").attr("path");
  py::str full_path = path.attr("abspath")(argv[1]);
  py::str ext = path.attr("splitext")(full_path)[py::int_(1)];
  console::print(py::str("file path: ") + console::terminal_safe(full_path));
  console::print(py::str("file extension:") + console::terminal_safe(ext));
  if (!ext.equal(py::str(".pdf"))) {
    console::print("ドラックしたファイルはpdfファイルではありません");
    return;
  }

  py::str user_input = console::read_line(
      "How do you handle this file's metadata ? (d: delete, other: not delete, display metadata): ");
  if (user_input.equal(py::str("d"))) {
    docinfo::clear(full_path);
  } else {
    docinfo::display(full_path);
  }

  console::print("終了するにはキーを押してください");
  console::read_line();
}

int run() {
  const int status = run_reporting_failure([] {
    load_modules();
    end_on_termination();
    run_dialogue();
  });
  leave_heap_to_exit();
  return status;
}

}  // namespace app
