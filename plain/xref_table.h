// The object numbers that a cross-reference table marks free: what the newest revision of a
// document removed.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace plain {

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
  // The object numbers, object 0 left out, that the table marks free (f), in its order.
  std::vector<long> numbers;
};

// Reads the cross-reference table at the start of `bytes`: "xref", then subsections, each a
// first number and a count followed by that many entries of an offset, a generation and n or f,
// separated by white space, up to the keyword "trailer".
FreeEntries read_free_entries(std::string_view bytes);

}  // namespace plain
