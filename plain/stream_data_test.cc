#include "plain/stream_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(StreamDataStarts, AfterTheKeywordItsSpacesAndOneEndOfLine) {
  const struct {
    std::string window;
    std::vector<size_t> starts;
  } cases[] = {
      {"1 0 obj << /Length 3 >>\nstream\nabc", {31}},
      {"<<>>stream\r\nabc", {12}},
      {"<<>>stream\r\rabc", {11}},
      {"<<>>stream   \nabc", {14}},
      // The keyword inside the dictionary comes first; the caller tells which one holds.
      {"<< /S (stream\n) >>stream\nx", {14, 25}},
      // Not a stream's start: the end of one, a keyword without an end of line, one cut off.
      {"endstream\nendobj", {}},
      {"<<>>streamx\n", {}},
      {"<<>>stream", {}},
      {"<<>>stream  ", {}},
      {"<<>>stream\r", {}},
      {"", {}},
  };
  for (const auto& [window, starts] : cases) {
    EXPECT_EQ(plain::stream_data_starts(window, 8), starts) << window;
  }
}

TEST(StreamDataStarts, NoMoreThanTheLimit) {
  EXPECT_EQ(plain::stream_data_starts("stream\nstream\nstream\n", 2), (std::vector<size_t>{7, 14}));
}

}  // namespace
