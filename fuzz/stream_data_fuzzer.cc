// Where a stream's data begins: every offset given follows the keyword "stream" (not the end of
// an "endstream"), its spaces and one end of line, in order and within the window, never more
// than asked for.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "plain/stream_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view window(reinterpret_cast<const char*>(data), size);
  constexpr size_t kLimit = 4;
  const std::vector<size_t> starts = plain::stream_data_starts(window, kLimit);
  FUZZ_CHECK(starts.size() <= kLimit);
  size_t previous = 0;
  for (const size_t start : starts) {
    FUZZ_CHECK(start > previous && start <= size);
    previous = start;
    // Back over the end of line, then the spaces, to the keyword.
    size_t at = start - 1;
    FUZZ_CHECK(window[at] == '\n' || window[at] == '\r');
    if (window[at] == '\r') FUZZ_CHECK(at + 1 < size && window[at + 1] != '\n');
    if (window[at] == '\n' && at > 0 && window[at - 1] == '\r') --at;
    while (at > 0 && window[at - 1] == ' ') --at;
    FUZZ_CHECK(at >= 6 && window.substr(at - 6, 6) == "stream");
    FUZZ_CHECK(at < 9 || window.substr(at - 9, 3) != "end");
  }
  return 0;
}
