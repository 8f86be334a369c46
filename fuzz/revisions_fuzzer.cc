// The finding of revisions' ends: fed in chunks of any sizes it finds what it finds fed at once;
// each end stands past its "%%EOF" within the bytes, after the section its startxref names, each
// startxref once, and no more than its bound are kept. The reading of a cross-reference
// section's /Prev: what it found in some bytes it finds again with more bytes after them.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "fuzz/check.h"
#include "plain/revisions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the chunks' size; the rest are the file's bytes.
  const size_t chunk = data[0] % 16 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  plain::RevisionEnds whole;
  whole.feed(bytes);
  plain::RevisionEnds chunked;
  for (size_t at = 0; at < bytes.size(); at += chunk) chunked.feed(bytes.substr(at, chunk));
  FUZZ_CHECK(whole.revisions().size() == chunked.revisions().size() && whole.more() == chunked.more());
  std::unordered_set<uint64_t> offsets;
  for (size_t i = 0; i < whole.revisions().size(); ++i) {
    const plain::RevisionEnd& end = whole.revisions()[i];
    FUZZ_CHECK(end.end == chunked.revisions()[i].end && end.startxref == chunked.revisions()[i].startxref);
    FUZZ_CHECK(end.end >= 5 && end.end <= bytes.size() && bytes.substr(end.end - 5, 5) == "%%EOF");
    FUZZ_CHECK(end.startxref > 0 && end.startxref < end.end);
    FUZZ_CHECK(offsets.insert(end.startxref).second);
  }
  FUZZ_CHECK(whole.revisions().size() <= plain::RevisionEnds::kMostRevisions);

  const plain::Section section = plain::read_section(bytes);
  const plain::Section shorter = plain::read_section(bytes.substr(0, bytes.size() / 2));
  if (shorter.found != plain::Section::Found::kCutOff) {
    FUZZ_CHECK(section.found == shorter.found && section.previous == shorter.previous);
  }
  if (section.found != plain::Section::Found::kPrevious) FUZZ_CHECK(section.previous == 0);
  return 0;
}
