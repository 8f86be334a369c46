/*
 * Checks on byte strings built in memory where revisions end and what a cross-reference section
 * says of the one before it. The first half feeds the same bytes in several chunk sizes, so a
 * result that depends on where a chunk breaks fails its comparison. The second half hands
 * read_section() its bytes at once, whole or cut short, to tell input that ends too early from
 * input that is damaged.
 */
#include "plain/revisions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The ends (offset past "%%EOF") and startxref offsets that `bytes` gives, fed in chunks of
// `chunk` bytes.
std::vector<std::pair<uint64_t, uint64_t>> ends_of(const std::string& bytes, size_t chunk) {
  plain::RevisionEnds ends;
  // `chunk` must be above 0, or `at` never moves. Empty `bytes` mean that feed() is never called.
  for (size_t at = 0; at < bytes.size(); at += chunk) ends.feed(std::string_view(bytes).substr(at, chunk));
  std::vector<std::pair<uint64_t, uint64_t>> found;
  for (const plain::RevisionEnd& end : ends.revisions()) found.emplace_back(end.end, end.startxref);
  return found;
}

TEST(RevisionEnds, FindsEachRevisionWhereverTheChunksBreak) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<uint64_t, uint64_t>> ends;
  };
  // The marker starts at 38 and is 5 bytes long, so the end is 43, and its line feed puts an
  // appended update at 44.
  const std::string one = "%PDF-1.4\nxref\ntrailer<<>>\nstartxref\n9\n%%EOF\n";  // ends at 43
  const std::string update = "xref\ntrailer<</Prev 9>>\nstartxref\n44\n%%EOF";      // at 44, ends at 86
  // The look-behind rows sit around the limit of 64 bytes: keyword 9, spaces 53, digit and line
  // feed 2 make exactly 64, while 60 spaces make 71 and cut off the keyword. Where the marker is
  // written twice, the second has no digits before it and the third repeats offset 9.
  const Case cases[] = {
      {"one revision", one, {{43, 9}}},
      {"an update", one + update, {{43, 9}, {86, 44}}},
      {"CR line ends, no line end after", "%PDF-1.4\rxref\rstartxref\r9\r%%EOF", {{31, 9}}},
      // A linearized file's first-page section says 0.
      {"linearized first part", "%PDF-1.4\nxref\nstartxref\n0\n%%EOF\n" + std::string(19, 'x') + "\nstartxref\n9\n%%EOF",
       {{69, 9}}},
      {"the marker written twice", one + "%%EOF\n" + "startxref\n9\n%%EOF", {{43, 9}}},
      {"an offset not before its marker", "%PDF-1.4\nstartxref\n900\n%%EOF", {}},
      {"no startxref before the marker", "%PDF-1.4\nxref\n9\n%%EOF", {}},
      {"a word that only ends like it", "%PDF-1.4\nnostartxref 9 %%EOF", {}},
      // Found within the last kLookBehind bytes whatever the chunks: white space past them hides it.
      {"startxref too far before", "%PDF-1.4\nstartxref" + std::string(60, ' ') + "9\n%%EOF", {}},
      {"startxref just near enough", "%PDF-1.4\nstartxref" + std::string(53, ' ') + "9\n%%EOF", {{78, 9}}},
      {"too many digits", "%PDF-1.4\nstartxref\n" + std::string(20, '1') + "\n%%EOF", {}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    for (const size_t chunk : {size_t{1}, size_t{3}, size_t{7}, size_t{1} << 20}) {
      EXPECT_EQ(ends_of(c.bytes, chunk), c.ends) << c.name << ", chunks of " << chunk;
    }
  }
}

TEST(RevisionEnds, KeepsAtMostTheMostAndCountsTheRest) {
  std::string bytes = "%PDF-1.4\n";
  const size_t total = plain::RevisionEnds::kMostRevisions + 3;
  // Offsets start at 1 because 0 ends no revision, and they differ so that none is dropped as a
  // repeat. Each stays below its marker's position: the first marker is at 21, and every block
  // adds at least 18 bytes.
  for (size_t i = 1; i <= total; ++i) bytes += "startxref\n" + std::to_string(i) + "\n%%EOF\n";
  plain::RevisionEnds ends;
  ends.feed(bytes);
  EXPECT_EQ(ends.revisions().size(), plain::RevisionEnds::kMostRevisions);
  EXPECT_EQ(ends.more(), 3U);
}

}  // namespace

namespace {

TEST(ReadSection, FindsTheTrailersOwnPrevious) {
  using Found = plain::Section::Found;
  struct Case {
    const char* name;
    std::string bytes;
    Found found;
    uint64_t previous;
  };
  const std::string table = "xref\n0 2\n0000000000 65535 f \n0000000015 00000 n \n";
  // A number that touches the end of the bytes is cut off, since 12 may go on as 123. The huge
  // count is refused against kMostSectionEntries before an entry is read, so it is unreadable and
  // not cut off.
  const Case cases[] = {
      {"table", table + "trailer\n<< /Size 2 /Prev 1234 /Root 1 0 R >>\nstartxref", Found::kPrevious, 1234},
      {"table, white space before", "\r\n" + table + "trailer<</Prev 9>>", Found::kPrevious, 9},
      {"two subsections", "xref\n0 1\n0000000000 65535 f\r\n5 1\n0000000020 00000 n\r\ntrailer<</Prev 7>>",
       Found::kPrevious, 7},
      {"no previous", table + "trailer\n<< /Size 2 >>", Found::kNone, 0},
      {"stream object", "12 0 obj\n<< /Type /XRef /W [1 2 1] /Prev 555 /Length 4 >>\nstream\n", Found::kPrevious, 555},
      {"nested and quoted ones are not its own",
       table + "trailer<< /Encrypt << /Prev 1 >> /Info (/Prev 2) /ID [<aa> <bb>] % /Prev 3\n /Size 2 >>", Found::kNone,
       0},
      {"a name that only starts like it", table + "trailer<< /Previous 5 >>", Found::kNone, 0},
      {"a real", table + "trailer<< /Prev 5.5 >>", Found::kUnreadable, 0},
      {"cut off in the table", "xref\n0 3\n0000000000 65535 f \n", Found::kCutOff, 0},
      {"cut off in the trailer", table + "trailer\n<< /Size 2 /Prev 12", Found::kCutOff, 0},
      {"cut off in a string", table + "trailer<< /Info (a \\) b", Found::kCutOff, 0},
      {"not a section", "garbage", Found::kUnreadable, 0},
      {"a count past the most", "xref\n0 99999999999\n", Found::kUnreadable, 0},
      {"nothing", "", Found::kCutOff, 0},
  };
  for (const Case& c : cases) {
    const plain::Section section = plain::read_section(c.bytes);
    EXPECT_EQ(section.found, c.found) << c.name;
    EXPECT_EQ(section.previous, c.previous) << c.name;
  }
}

}  // namespace

namespace {

// Bytes that end within a keyword or a delimiter may be made whole by more of them.
TEST(ReadSection, SaysCutOffWhereTheBytesEndWithinAWord) {
  const std::string whole = "xref\n0 1\n0000000000 65535 f \ntrailer<< /Prev 4 >>";
  // The last prefix lacks just the final '>': /Prev 4 has been read by then, but it counts only
  // once the dictionary closes.
  for (size_t size = 0; size < whole.size(); ++size) {
    const plain::Section section = plain::read_section(std::string_view(whole).substr(0, size));
    EXPECT_EQ(section.found, plain::Section::Found::kCutOff) << whole.substr(0, size);
  }
  EXPECT_EQ(plain::read_section(whole).previous, 4U);
}

}  // namespace
