/*
 * Checks read_free_entries() and free_rows() with one table of cases each. A case carries its
 * input and the expected result, and one parameterized body per suite makes the call and compares.
 * The cases share nothing but three constant rows, so a new behaviour is covered by adding a case
 * alone.
 */
#include "plain/xref_table.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Found = plain::FreeEntries::Found;

struct TableCase {
  const char* name;
  std::string bytes;
  Found found;
  std::vector<long> freed;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of
  // dumping its bytes.
  friend void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }
};

// Inside this fixture's tests the bare name means the fixture, so the reader's result type has to
// be written plain::FreeEntries.
class FreeEntries : public testing::TestWithParam<TableCase> {};

TEST_P(FreeEntries, AreTheTablesFreeEntriesButObjectZero) {
  const plain::FreeEntries read = plain::read_free_entries(GetParam().bytes);
  EXPECT_EQ(read.found, GetParam().found);
  EXPECT_EQ(read.numbers, GetParam().freed);
}

// A cut-off table is expected to give no numbers, even where a free entry was already complete:
// CutBeforeTrailer holds object 1 as free and still expects none. FewerEntriesThanCounted meets
// "trailer" where its third entry should stand, which is damage and not a cut. In
// NumbersPastTheHighest the two entries are objects 2147483647 and 2147483648, and only the first
// is kept.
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
        TableCase{"NumbersPastTheHighest", "xref\n2147483647 2\n0000000000 00001 f \n0000000000 00001 f \ntrailer",
                  Found::kTable, {2147483647L}},
        TableCase{"NumberTooLong", "xref\n0 1\n00000000000 65535 f \ntrailer", Found::kNoTable, {}},
        TableCase{"CountBeyondTheLimit", "xref\n0 99999999\ntrailer", Found::kNoTable, {}},
        TableCase{"Nothing", "", Found::kCutOff, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RowsCase {
  const char* name;
  std::string rows;
  std::array<long, 3> widths;
  std::vector<std::pair<long, long>> index;
  // nullopt expects the widths or the index to be refused; an empty vector expects them accepted
  // with nothing free.
  std::optional<std::vector<long>> freed;
  friend void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }
};

class FreeRows : public testing::TestWithParam<RowsCase> {};

TEST_P(FreeRows, AreTheRowsOfTypeZeroButObjectZero) {
  EXPECT_EQ(plain::free_rows(GetParam().rows, GetParam().widths, GetParam().index), GetParam().freed);
}

using Rows = std::vector<long>;
// The explicit lengths are needed because the rows contain zero bytes, at which a plain literal
// would end. With widths 1, 4 and 2, kInUse splits into type 1, 15 and 0.
const std::string kFree("\x00\x00\x00\x00\x00\x00\x01", 7);
const std::string kInUse("\x01\x00\x00\x00\x0f\x00\x00", 7);
const std::string kPacked("\x02\x00\x00\x00\x05\x00\x03", 7);

// TypeOfTwoBytes has rows of 2 + 1 + 0 = 3 bytes: 00 00 07 is type 0, so object 3 is free, and 00
// 01 05 is type 1, so object 4 is not; reading just the first type byte would free both.
// CutOffRowsAreNotRead counts five rows but holds 9 bytes, one whole row of 7, so only object 4 is
// given.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreeRows,
    testing::Values(
        RowsCase{"OneSubsection", kFree + kInUse + kFree + kPacked, {1, 4, 2}, {{0, 4}}, Rows{2}},
        RowsCase{"Subsections", kFree + kFree + kInUse, {1, 4, 2}, {{5, 1}, {9, 2}}, Rows{5, 9}},
        RowsCase{"TypeOfTwoBytes", std::string("\x00\x00\x07\x00\x01\x05", 6), {2, 1, 0}, {{3, 2}}, Rows{3}},
        RowsCase{"NoTypeIsInUse", std::string("\x00\x00\x00", 3), {0, 2, 1}, {{3, 1}}, Rows{}},
        RowsCase{"CutOffRowsAreNotRead", kFree + std::string("\x00\x00", 2), {1, 4, 2}, {{4, 5}}, Rows{4}},
        RowsCase{"WidthTooLarge", kFree, {9, 4, 2}, {{4, 1}}, std::nullopt},
        RowsCase{"NegativeWidth", kFree, {1, -4, 2}, {{4, 1}}, std::nullopt},
        RowsCase{"NegativeCount", kFree, {1, 4, 2}, {{4, -1}}, std::nullopt},
        RowsCase{"NoWidths", kFree, {0, 0, 0}, {{4, 1}}, Rows{}},
        RowsCase{"NumbersPastTheHighest", kFree + kFree, {1, 4, 2}, {{2147483647L, 2}}, Rows{2147483647L}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
