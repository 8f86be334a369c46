// The dialogue of one run, from the argument gate to the closing pause.
#pragma once

namespace app {

// Takes the document path from sys.argv[1] (further arguments are ignored), echoes its absolute
// form and extension, asks what to do and runs the clearing ("d" exactly) or the display (any
// other reply), then pauses for one line. Returns early, having said why, when no path was given
// or its extension is not exactly ".pdf". Failures, end of input and Ctrl+C at a prompt among
// them, raise error_already_set.
void run_dialogue();

// The whole run: loads the modules, runs the dialogue, and reports a failure. Returns the exit
// status, 0 or 1. Needs the runtime started.
int run();

}  // namespace app
