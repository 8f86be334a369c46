/*
 * Collects the object numbers that a PDF's cross-reference data marks as free, from the text table
 * or from the binary rows of a cross-reference stream. The text reader takes tokens in strict
 * order and accepts the table only on reaching the trailer; on failure it tells bytes that may
 * have been cut short from bytes that are no table. The row reader checks its widths and index
 * before it touches a row. Both leave out object 0 and numbers above kMostObjectNumber.
 */
#include "plain/xref_table.h"

#include <cstdint>
#include <optional>

namespace plain {

namespace {

bool white(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Reads the tokens of a table one by one.
class Tokens {
 public:
  explicit Tokens(std::string_view bytes) : bytes_(bytes) {}

  // The next token: a run of bytes up to white space; empty at the end.
  std::string_view next() {
    while (at_ < bytes_.size() && white(bytes_[at_])) ++at_;
    const size_t start = at_;
    while (at_ < bytes_.size() && !white(bytes_[at_])) ++at_;
    return bytes_.substr(start, at_ - start);
  }
  // Whether the last token read ended where the bytes end (so it may be cut off).
  bool at_end() const { return at_ == bytes_.size(); }

 private:
  // Only a view: the bytes must outlive this object and the tokens it returns.
  std::string_view bytes_;
  size_t at_ = 0;
};

// The whole number `token` reads, of at most 10 digits; nullopt for anything else.
std::optional<int64_t> number(std::string_view token) {
  // Ten digits stay below 10^10, so the sum in int64_t cannot overflow.
  if (token.empty() || token.size() > 10) return std::nullopt;
  int64_t value = 0;
  for (const char c : token) {
    if (!digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

FreeEntries read_free_entries(std::string_view bytes) {
  Tokens tokens(bytes);
  FreeEntries result;
  // Sorts a failure by the token that caused it: one that is empty or touches the end of the bytes
  // may be incomplete, so the table counts as cut off. Numbers gathered so far are dropped, so a
  // failure never carries a partial list.
  const auto ended = [&](std::string_view token) {
    result.found = token.empty() || tokens.at_end() ? FreeEntries::Found::kCutOff : FreeEntries::Found::kNoTable;
    result.numbers.clear();
    return result;
  };
  if (const std::string_view keyword = tokens.next(); keyword != "xref") {
    // Bytes that end in "xr" may be the start of the keyword and count as cut off; a different
    // word does not.
    return keyword.empty() || (tokens.at_end() && std::string_view("xref").starts_with(keyword))
               ? ended({})
               : FreeEntries{};
  }
  size_t entries = 0;
  for (;;) {
    const std::string_view first_token = tokens.next();
    // Matches by prefix because the dictionary may follow with no space, as in "trailer<<".
    if (first_token.starts_with("trailer")) {
      result.found = FreeEntries::Found::kTable;
      return result;
    }
    const std::string_view count_token = tokens.next();
    const std::optional<int64_t> first = number(first_token);
    const std::optional<int64_t> count = number(count_token);
    // Passing the second token is enough: if the first one touched the end, the second is empty
    // and also counts as cut off.
    if (!first || !count) return ended(count_token);
    // Compares with what is left of the limit, so `entries` never passes it and the subtraction
    // cannot wrap.
    if (static_cast<uint64_t>(*count) > kMostTableEntries - entries) return FreeEntries{};
    entries += static_cast<size_t>(*count);
    for (int64_t i = 0; i < *count; ++i) {
      if (const std::string_view offset = tokens.next(); !number(offset)) return ended(offset);
      if (const std::string_view generation = tokens.next(); !number(generation)) return ended(generation);
      const std::string_view kind = tokens.next();
      if (kind != "n" && kind != "f") return ended(kind);
      // A section headed "5 3" describes objects 5, 6 and 7.
      const int64_t object = *first + i;
      if (kind == "f" && object != 0 && object <= kMostObjectNumber) result.numbers.push_back(static_cast<long>(object));
    }
  }
}

std::optional<std::vector<long>> free_rows(std::string_view rows, const std::array<long, 3>& widths,
                                           const std::vector<std::pair<long, long>>& index) {
  // Eight bytes just fill the uint64_t that a type is gathered in.
  constexpr long kMostFieldBytes = 8;
  size_t row = 0;
  for (const long width : widths) {
    if (width < 0 || width > kMostFieldBytes) return std::nullopt;
    row += static_cast<size_t>(width);
  }
  for (const auto& [first, count] : index) {
    if (first < 0 || count < 0 || first > kMostObjectNumber || count > kMostObjectNumber) return std::nullopt;
  }
  std::vector<long> freed;
  // Rows of no bytes would never move `at` forward.
  if (row == 0) return freed;
  size_t at = 0;
  for (const auto& [first, count] : index) {
    // An incomplete row at the end is ignored: 10 bytes in rows of 4 give two rows. `at` grows
    // only by whole rows that fit, so the subtraction cannot wrap.
    for (long i = 0; i < count && rows.size() - at >= row; ++i, at += row) {
      // The type: its bytes big-endian, 1 when it has none.
      uint64_t type = widths[0] == 0 ? 1 : 0;
      for (long b = 0; b < widths[0]; ++b) type = type << 8 | static_cast<unsigned char>(rows[at + static_cast<size_t>(b)]);
      // Added as int64_t because long has only 32 bits on some platforms.
      const int64_t object = int64_t{first} + i;
      if (type == 0 && object != 0 && object <= kMostObjectNumber) freed.push_back(static_cast<long>(object));
    }
  }
  return freed;
}

}  // namespace plain
