#include "plain/xref_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Found = plain::FreeEntries::Found;

struct TableCase {
  const char* name;
  std::string bytes;
  Found found;
  std::vector<long> freed;
  friend void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }
};

class FreeEntries : public testing::TestWithParam<TableCase> {};

TEST_P(FreeEntries, AreTheTablesFreeEntriesButObjectZero) {
  const plain::FreeEntries read = plain::read_free_entries(GetParam().bytes);
  EXPECT_EQ(read.found, GetParam().found);
  EXPECT_EQ(read.numbers, GetParam().freed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreeEntries,
    testing::Values(
        TableCase{"OneSubsection", "xref\n0 3\n0000000000 65535 f \n0000000015 00000 n \n0000000000 00001 f \ntrailer\n<<>>",
                  Found::kTable, {2}},
        TableCase{"SeveralSubsections",
                  "xref\r\n0 1\r\n0000000005 65535 f\r\n5 2\r\n0000000000 00001 f\r\n0000000099 00000 n\r\n12 1\r\n"
                  "0000000000 00003 f\r\ntrailer<<>>",
                  Found::kTable, {5, 12}},
        TableCase{"NothingFree", "xref\n0 1\n0000000000 65535 f \n4 1\n0000000100 00000 n \ntrailer", Found::kTable, {}},
        TableCase{"EmptyTable", "xref\ntrailer\n", Found::kTable, {}},
        TableCase{"AStream", "7 0 obj\n<< /Type /XRef >>", Found::kNoTable, {}},
        TableCase{"CutBeforeTrailer", "xref\n0 2\n0000000000 65535 f \n0000000000 00001 f \n", Found::kCutOff, {}},
        TableCase{"CutInsideAnEntry", "xref\n0 2\n0000000000 65535 f \n00000", Found::kCutOff, {}},
        TableCase{"CutInsideTheKeyword", "xref\n0 1\n0000000000 65535 f \ntrai", Found::kCutOff, {}},
        TableCase{"CutInsideXref", "xr", Found::kCutOff, {}},
        TableCase{"FewerEntriesThanCounted", "xref\n0 3\n0000000000 65535 f \n0000000000 00001 f \ntrailer <<>>", Found::kNoTable, {}},
        TableCase{"NotAnEntry", "xref\n0 1\n0000000000 65535 x \ntrailer", Found::kNoTable, {}},
        TableCase{"NumberTooLong", "xref\n0 1\n00000000000 65535 f \ntrailer", Found::kNoTable, {}},
        TableCase{"CountBeyondTheLimit", "xref\n0 99999999\ntrailer", Found::kNoTable, {}},
        TableCase{"Nothing", "", Found::kCutOff, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
