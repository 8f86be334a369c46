/*
 * Tests the cutting of text by characters, then the bounds on what Findings keeps: holders in
 * order, distinct values, the count of further ones, and labels.
 */
#include "plain/findings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using plain::Findings;
using plain::Place;
using plain::Rule;

TEST(CutText, KeepsWholeCharactersAndMarksTheCut) {
  struct Case {
    const char* text;
    size_t width;
    const char* shown;
  };
  // In the broken case E6 announces three bytes but "a" follows the second, so E6 and 97 count one
  // each and fill the width of 2. Its literal is split because "abc" would otherwise be read as
  // more hex digits of the escape.
  const Case cases[] = {
      {"", 3, ""},
      {"abc", 3, "abc"},
      {"abcd", 3, "abc…"},
      // Three characters of two, three and four bytes.
      {"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x93\x84x", 3, "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x93\x84…"},
      // A broken sequence counts its bytes one by one, and is never cut inside a character.
      {"\xE6\x97" "abc", 2, "\xE6\x97…"},
      {"ab\xF0\x9F", 3, "ab\xF0…"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plain::cut_text(c.text, c.width, "…"), c.shown) << c.text;
  }
}

TEST(Findings, CountsHoldersInTheOrderMet) {
  Findings findings(false);
  const Place xmp{Rule::kEntry, "/Metadata"};
  findings.found(xmp, "page");
  findings.found(xmp, "catalog");
  findings.found(xmp, "page");
  findings.tell(xmp, "creator", "Jane");
  const plain::Found& found = findings.all().at(xmp);
  EXPECT_EQ(found.count, 3U);
  EXPECT_EQ(found.holders, (std::vector<std::pair<std::string, size_t>>{{"page", 2}, {"catalog", 1}}));
  // Without values, none is kept.
  EXPECT_TRUE(found.told.empty());
  EXPECT_EQ(findings.count(xmp), 3U);
  // Asking for a place never found gives 0 and adds no entry.
  EXPECT_EQ(findings.count({Rule::kEntry, "/Thumb"}), 0U);
}

TEST(Findings, KeepsTheFirstDistinctValuesCutAndCountsTheRest) {
  Findings findings(true);
  const Place place{Rule::kEntry, "/Metadata"};
  for (int round = 0; round < 2; ++round) {
    // Thirteen names are told twice: the first round keeps eight and counts five, and the second
    // must change nothing.
    for (size_t i = 0; i < Findings::kMostValues + 5; ++i) findings.tell(place, "creator", "name " + std::to_string(i));
  }
  findings.tell(place, "creator", "");
  findings.tell(place, "tool", std::string(Findings::kValueWidth + 10, 'x'));
  const std::vector<plain::Told>& told = findings.all().at(place).told;
  ASSERT_EQ(told.size(), 2U);
  EXPECT_EQ(told[0].label, "creator");
  ASSERT_EQ(told[0].values.size(), Findings::kMostValues);
  EXPECT_EQ(told[0].values[0], "name 0");
  // Each further value once, however often it was told; an empty one is none.
  EXPECT_EQ(told[0].more, 5U);
  EXPECT_EQ(told[1].values, (std::vector<std::string>{std::string(Findings::kValueWidth, 'x') + "…"}));
}

TEST(Findings, DropsLabelsPastTheMost) {
  Findings findings(true);
  const Place place{Rule::kPartInformation, "/Info"};
  // Of 35 labels the last three find the list full and are dropped.
  for (size_t i = 0; i < Findings::kMostLabels + 3; ++i) findings.tell(place, "label " + std::to_string(i), "v");
  EXPECT_EQ(findings.all().at(place).told.size(), Findings::kMostLabels);
}

}  // namespace
