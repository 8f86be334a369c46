// The console without the runtime: for a failure before the runtime is up, and its pause.
#pragma once

#include <string>

namespace platform {

// Writes `text` (UTF-8, lines ending in "\n") in one piece to standard error when `to_error`,
// else to standard output, without the runtime: for a failure before the runtime is up. A
// Windows console gets it through the wide console API, as the runtime writes, and lines ending
// in "\r\n". Never raises; a failed write is not reported.
void write_without_runtime(bool to_error, const std::string& text);

// Waits for one line on standard input without the runtime: the closing pause after a failure
// before the runtime is up. End of input ends it too. Never raises.
void read_line_without_runtime();

}  // namespace platform
