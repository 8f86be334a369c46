// The object numbers that a cross-reference table or stream marks free: what the newest revision
// of a document removed.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <string_view>
#include <vector>

namespace plain {

// The highest object number either reader gives (2^31 - 1, what a long holds on every system);
// a higher one is no object's.
inline constexpr long kMostObjectNumber = 2147483647L;

// The most entries read_free_entries() reads of one table.
inline constexpr size_t kMostTableEntries = size_t{2} << 20;

// What the cross-reference table at the start of some bytes says is free.
struct FreeEntries {
  enum class Found {
    kTable,    // a whole table: `numbers` are its free entries
    kCutOff,   // a table cut off where the bytes end: more of them may tell
    kNoTable,  // no table (a cross-reference stream, damage, more than kMostTableEntries)
  };
  Found found = Found::kNoTable;
  // The object numbers, object 0 and those past kMostObjectNumber left out, that the table marks
  // free (f), in its order.
  std::vector<long> numbers;
};

// Reads the cross-reference table at the start of `bytes`: "xref", then subsections, each a
// first number and a count followed by that many entries of an offset, a generation and n or f,
// separated by white space, up to the keyword "trailer".
FreeEntries read_free_entries(std::string_view bytes);

// The object numbers, object 0 left out, whose rows in the decoded data `rows` of a
// cross-reference stream are of type 0 (free), in their order: each row is `widths` bytes (the
// stream's /W: the type, then two fields, each 0 to 8 bytes, big-endian; a type of width 0 is
// type 1), for the subsections `index` (first number and count, the stream's /Index). Rows past
// the data's end are not read; numbers past kMostObjectNumber are left out. Returns nullopt for
// widths out of range, or a subsection whose first number or count is negative or past
// kMostObjectNumber.
std::optional<std::vector<long>> free_rows(std::string_view rows, const std::array<long, 3>& widths,
                                           const std::vector<std::pair<long, long>>& index);

}  // namespace plain
