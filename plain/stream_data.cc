#include "plain/stream_data.h"

namespace plain {

std::vector<size_t> stream_data_starts(std::string_view window, size_t limit) {
  constexpr std::string_view keyword = "stream";
  constexpr std::string_view end = "end";
  std::vector<size_t> starts;
  for (size_t at = window.find(keyword); at != std::string_view::npos && starts.size() < limit;
       at = window.find(keyword, at + 1)) {
    if (at >= end.size() && window.substr(at - end.size(), end.size()) == end) continue;
    size_t next = at + keyword.size();
    while (next < window.size() && window[next] == ' ') ++next;
    if (next >= window.size()) break;
    if (window[next] == '\n') {
      starts.push_back(next + 1);
    } else if (window[next] == '\r') {
      // A carriage return is the whole end of line unless a line feed follows it, which the
      // window must show.
      if (next + 1 >= window.size()) break;
      starts.push_back(window[next + 1] == '\n' ? next + 2 : next + 1);
    }
  }
  return starts;
}

}  // namespace plain
