// The readers of the newest cross-reference section's free entries: a table read from any bytes
// says it is one only when it starts with "xref" and ends at "trailer", never names object 0 and
// never reads more entries than its bound; the rows of a stream, with widths and subsections
// taken from the first bytes, name only numbers of their subsections, at most one a row.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/check.h"
#include "plain/xref_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const plain::FreeEntries table = plain::read_free_entries(bytes);
  FUZZ_CHECK(table.found == plain::FreeEntries::Found::kTable || table.numbers.empty());
  FUZZ_CHECK(table.numbers.size() <= plain::kMostTableEntries);
  for (const long number : table.numbers) FUZZ_CHECK(number > 0);
  if (table.found == plain::FreeEntries::Found::kTable) {
    FUZZ_CHECK(bytes.find("xref") != std::string_view::npos && bytes.find("trailer") != std::string_view::npos);
  }

  if (size < 5) return 0;
  // Widths from -1 to 9 (out of range at both ends), then subsections of the next bytes.
  const std::array<long, 3> widths = {data[0] % 11 - 1, data[1] % 11 - 1, data[2] % 11 - 1};
  const size_t pairs = data[3] % 4;
  std::vector<std::pair<long, long>> index;
  size_t at = 4;
  for (size_t i = 0; i < pairs && at + 2 <= size; ++i, at += 2) index.emplace_back(data[at] * 3 - 2, data[at + 1] % 64);
  const std::string_view rows = bytes.substr(at);
  const auto freed = plain::free_rows(rows, widths, index);
  bool valid = true;
  size_t row = 0;
  for (const long width : widths) {
    valid = valid && width >= 0 && width <= 8;
    row += width > 0 ? static_cast<size_t>(width) : 0;
  }
  for (const auto& [first, count] : index) valid = valid && first >= 0;
  FUZZ_CHECK(freed.has_value() == valid);
  if (!freed) return 0;
  FUZZ_CHECK(row == 0 ? freed->empty() : freed->size() <= rows.size() / row);
  for (const long number : *freed) {
    bool listed = false;
    for (const auto& [first, count] : index) listed = listed || (number >= first && number < first + count);
    FUZZ_CHECK(number > 0 && listed);
  }
  return 0;
}
