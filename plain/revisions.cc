#include "plain/revisions.h"

#include <algorithm>
#include <optional>

namespace plain {

namespace {

constexpr std::string_view kMarker = "%%EOF";
constexpr std::string_view kKeyword = "startxref";

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// The offset that "startxref" gives just before `before` in `text`, within `look_behind` bytes,
// or nullopt when the text before it is not "startxref", white space, digits and white space.
std::optional<uint64_t> offset_before(std::string_view text, size_t before, size_t look_behind) {
  // Only what the last bytes hold counts, however the bytes came in chunks.
  const size_t floor = before > look_behind ? before - look_behind : 0;
  text = text.substr(floor, before - floor);
  size_t at = text.size();
  while (at > 0 && is_space(text[at - 1])) --at;
  const size_t digits_end = at;
  while (at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9') --at;
  // Twenty digits and more are past any file's size.
  if (at == digits_end || digits_end - at > 19) return std::nullopt;
  const size_t digits_start = at;
  while (at > 0 && is_space(text[at - 1])) --at;
  if (at == digits_start || at < kKeyword.size() || text.substr(at - kKeyword.size(), kKeyword.size()) != kKeyword) {
    return std::nullopt;
  }
  // The keyword stands alone: after white space or a delimiter, not inside another word.
  const size_t keyword = at - kKeyword.size();
  if (keyword > 0 && !is_space(text[keyword - 1]) && std::string_view(">)]").find(text[keyword - 1]) == std::string_view::npos) {
    return std::nullopt;
  }
  uint64_t offset = 0;
  for (size_t i = digits_start; i < digits_end; ++i) offset = offset * 10 + static_cast<uint64_t>(text[i] - '0');
  return offset;
}

}  // namespace

void RevisionEnds::feed(std::string_view chunk) {
  std::string text = tail_;
  text.append(chunk);
  const uint64_t text_start = fed_ - tail_.size();
  size_t from = next_from_ > text_start ? static_cast<size_t>(next_from_ - text_start) : 0;
  for (size_t at = text.find(kMarker, from); at != std::string::npos; at = text.find(kMarker, at + 1)) {
    next_from_ = text_start + at + 1;
    const uint64_t end = text_start + at + kMarker.size();
    const std::optional<uint64_t> offset = offset_before(text, at, kLookBehind);
    if (!offset || *offset == 0 || *offset >= text_start + at) continue;
    const bool known = std::any_of(revisions_.begin(), revisions_.end(),
                                   [&](const RevisionEnd& r) { return r.startxref == *offset; });
    if (known) continue;
    if (revisions_.size() < kMostRevisions) {
      revisions_.push_back({end, *offset});
    } else {
      ++more_;
    }
  }
  fed_ += chunk.size();
  // A marker not yet found, cut off by the chunk's end, keeps kLookBehind bytes before it.
  tail_ = text.substr(text.size() - std::min(text.size(), kLookBehind + kMarker.size() - 1));
}

}  // namespace plain
