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

namespace plain {

namespace {

// A reader of PDF tokens over bytes that may be cut off: each step says whether the bytes ended.
class Tokens {
 public:
  explicit Tokens(std::string_view bytes) : bytes_(bytes) {}

  bool at_end() const { return at_ >= bytes_.size(); }

  // Skips white space and comments; false when the bytes end.
  bool skip_space() {
    while (at_ < bytes_.size()) {
      if (is_space(bytes_[at_])) {
        ++at_;
      } else if (bytes_[at_] == '%') {
        while (at_ < bytes_.size() && bytes_[at_] != '\n' && bytes_[at_] != '\r') ++at_;
      } else {
        return true;
      }
    }
    return false;
  }

  bool starts_with(std::string_view word) const { return bytes_.substr(at_).starts_with(word); }
  // Whether the bytes end within `word`: what follows may make it whole.
  bool cut_within(std::string_view word) const { return word.starts_with(bytes_.substr(at_)); }
  void step(size_t count) { at_ += count; }
  char peek() const { return bytes_[at_]; }

  // Reads an unsigned integer of at most 19 digits; nullopt when there is none there.
  std::optional<uint64_t> integer() {
    size_t end = at_;
    while (end < bytes_.size() && bytes_[end] >= '0' && bytes_[end] <= '9') ++end;
    if (end == at_ || end - at_ > 19) return std::nullopt;
    uint64_t value = 0;
    for (; at_ < end; ++at_) value = value * 10 + static_cast<uint64_t>(bytes_[at_] - '0');
    return value;
  }

  // Steps over a word (up to white space or a delimiter).
  void word() {
    while (at_ < bytes_.size() && !is_space(bytes_[at_]) && std::string_view("()<>[]{}/%").find(bytes_[at_]) == std::string_view::npos) {
      ++at_;
    }
  }

  // Steps over a literal string "( ... )", its nested parentheses and escapes; false when cut off.
  bool literal_string() {
    int depth = 0;
    for (; at_ < bytes_.size(); ++at_) {
      const char c = bytes_[at_];
      if (c == '\\') {
        ++at_;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        ++at_;
        return true;
      }
    }
    return false;
  }

  // Steps over a hexadecimal string "< ... >"; false when cut off.
  bool hex_string() {
    const size_t end = bytes_.find('>', at_);
    if (end == std::string_view::npos) return false;
    at_ = end + 1;
    return true;
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// Reads the dictionary that starts at `tokens` for its top-level /Prev.
Section read_trailer(Tokens& tokens) {
  const Section cut_off{Section::Found::kCutOff, 0};
  if (!tokens.skip_space() || tokens.cut_within("<<")) return cut_off;
  if (!tokens.starts_with("<<")) return {};
  tokens.step(2);
  int depth = 1;
  Section found{Section::Found::kNone, 0};
  bool prev_key = false;
  for (;;) {
    if (!tokens.skip_space()) return cut_off;
    const bool after_prev = prev_key;
    prev_key = false;
    if (tokens.starts_with("<<")) {
      tokens.step(2);
      if (++depth > kMostTrailerDepth) return {};
    } else if (tokens.starts_with(">>")) {
      tokens.step(2);
      if (--depth == 0) return found;
    } else if (tokens.peek() == '(') {
      if (!tokens.literal_string()) return cut_off;
    } else if (tokens.peek() == '<') {
      if (!tokens.hex_string()) return cut_off;
    } else if (tokens.peek() == '[' || tokens.peek() == ']' || tokens.peek() == '{' || tokens.peek() == '}') {
      tokens.step(1);
    } else if (tokens.peek() == '/') {
      tokens.step(1);
      prev_key = depth == 1 && tokens.starts_with("Prev") &&
                 (tokens.starts_with("Prev ") || tokens.starts_with("Prev\n") || tokens.starts_with("Prev\r") ||
                  tokens.starts_with("Prev\t") || tokens.starts_with("Prev\f"));
      tokens.word();
    } else if (const std::optional<uint64_t> number = after_prev ? tokens.integer() : std::nullopt) {
      // An integer, not the start of a reference or a real: what follows it is white space or a
      // delimiter other than '.'.
      if (tokens.at_end()) return cut_off;
      if (tokens.peek() == '.') return {};
      found = {Section::Found::kPrevious, *number};
    } else if (tokens.peek() == ')' || tokens.peek() == '>') {
      return tokens.cut_within(">>") ? cut_off : Section{};
    } else {
      tokens.word();
    }
  }
}

}  // namespace

Section read_section(std::string_view bytes) {
  const Section cut_off{Section::Found::kCutOff, 0};
  Tokens tokens(bytes);
  if (!tokens.skip_space() || tokens.cut_within("xref")) return cut_off;
  if (tokens.starts_with("xref")) {
    tokens.step(4);
    size_t entries = 0;
    for (;;) {
      if (!tokens.skip_space()) return cut_off;
      if (tokens.starts_with("trailer")) {
        tokens.step(7);
        return read_trailer(tokens);
      }
      if (tokens.cut_within("trailer")) return cut_off;
      const std::optional<uint64_t> first = tokens.integer();
      if (!first || !tokens.skip_space()) return first ? cut_off : Section{};
      const std::optional<uint64_t> count = tokens.integer();
      if (!count) return tokens.at_end() ? cut_off : Section{};
      if (*count > kMostSectionEntries - entries) return {};
      entries += static_cast<size_t>(*count);
      for (uint64_t i = 0; i < *count; ++i) {
        // Three words: an offset, a generation, n or f.
        for (int w = 0; w < 3; ++w) {
          if (!tokens.skip_space()) return cut_off;
          tokens.word();
        }
      }
    }
  }
  // "N G obj <<": a cross-reference stream's object.
  for (int number = 0; number < 2; ++number) {
    if (!tokens.integer()) return tokens.at_end() ? cut_off : Section{};
    if (!tokens.skip_space()) return cut_off;
  }
  if (!tokens.starts_with("obj")) return tokens.cut_within("obj") ? cut_off : Section{};
  tokens.step(3);
  return read_trailer(tokens);
}

}  // namespace plain
