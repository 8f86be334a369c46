// Where a stream's data begins in the file: after its dictionary, the keyword "stream", any
// spaces, and an end of line, as pypdf begins it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace plain {

// Returns the offsets in `window` (a file's bytes from where an object begins) at which a
// stream's data would begin after each keyword "stream" standing there that is not the end of
// an "endstream": the keyword, any spaces, then a line feed, a carriage return and line feed, or
// a lone carriage return. In order, at most `limit` of them; a keyword whose end of line the
// window cuts off gives none. Which one the data truly follows is for the caller to find out.
std::vector<size_t> stream_data_starts(std::string_view window, size_t limit);

}  // namespace plain
