// Whether the window the tool runs in goes away with it.
#pragma once

namespace platform {

// Returns whether the window the process runs in closes the moment the process ends, so that
// whatever it printed last vanishes with it. Windows: the console window was opened for this
// process alone (started by a drop or a double-click). POSIX: the process leads the session of
// the terminal on its standard input, as a terminal program starts the program it was given
// (xterm -e, a desktop entry with Terminal=true); a shell leads the sessions of what it starts,
// and pipes, files and a plain ssh command have no such terminal.
bool window_closes_with_process();

}  // namespace platform
