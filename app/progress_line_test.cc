/*
 * Checks grouped() around the group edges: 999 stays whole, 1000 gets a comma, 123456 gets none in
 * front.
 */
#include "app/progress_line.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(Grouped, SeparatesThousandsWithCommas) {
  const std::pair<size_t, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {123456, "123,456"}, {1234567, "1,234,567"}};
  for (const auto& [count, text] : cases) EXPECT_EQ(app::grouped(count), text) << count;
}

}  // namespace
