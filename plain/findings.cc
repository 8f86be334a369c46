/*
 * Collects what was found at each place, in memory that stays bounded. Counting (found) and value
 * keeping (tell) fill the same map entry independently, so either may come first.
 */
#include "plain/findings.h"

#include <algorithm>
#include <functional>

namespace plain {

// The width is tested before each further character, so "abc" at width 3 comes back whole and
// "abcd" becomes "abc" and the cut.
std::string cut_text(std::string_view text, size_t width, std::string_view cut) {
  size_t characters = 0;
  for (size_t at = 0; at < text.size();) {
    if (characters == width) return std::string(text.substr(0, at)) + std::string(cut);
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut short by the text's end, or broken, counts its bytes one by one.
    for (size_t i = 1; i < length; ++i) {
      if (at + i >= text.size() || (static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
        length = 1;
        break;
      }
    }
    at += length;
    ++characters;
  }
  return std::string(text);
}

void Findings::found(const Place& place, std::string_view holder) {
  Found& found = found_[place];
  ++found.count;
  const auto kind = std::find_if(found.holders.begin(), found.holders.end(),
                                 [&](const auto& counted) { return counted.first == holder; });
  if (kind != found.holders.end()) {
    ++kind->second;
  } else {
    found.holders.emplace_back(holder, 1);
  }
}

void Findings::tell(const Place& place, std::string_view label, std::string_view value) {
  if (!with_values_ || value.empty()) return;
  Found& found = found_[place];
  auto told = std::find_if(found.told.begin(), found.told.end(), [&](const Told& t) { return t.label == label; });
  if (told == found.told.end()) {
    if (found.told.size() == kMostLabels) return;
    found.told.push_back(Told{std::string(label), {}, 0});
    told = std::prev(found.told.end());
  }
  // Cutting comes before comparing, so two values that agree in their first 120 characters count
  // as one.
  std::string shown = cut_text(value, kValueWidth, kCut);
  if (std::find(told->values.begin(), told->values.end(), shown) != told->values.end()) return;
  if (told->values.size() < kMostValues) {
    told->values.push_back(std::move(shown));
    return;
  }
  // Only values past the first eight get here. Keeping hashes saves their text; a hash met before
  // adds nothing, and `more` stops rising at kMostCounted.
  std::unordered_set<size_t>& further = further_[{place, told->label}];
  if (further.size() < kMostCounted && further.insert(std::hash<std::string>{}(shown)).second) ++told->more;
}

}  // namespace plain
