// Where the revisions of a PDF file end: each incremental update appends a cross-reference
// section, "startxref" with its offset, and "%%EOF".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plain {

// The end of one revision: the offset just past its "%%EOF", and where its startxref says its
// cross-reference section starts.
struct RevisionEnd {
  uint64_t end = 0;
  uint64_t startxref = 0;
};

// Finds the revisions' ends in a file's bytes, fed in order in chunks of any size: every "%%EOF"
// that follows "startxref" (standing alone: after white space or a delimiter), white space, an
// offset and white space, all within the kLookBehind bytes before it. An offset of 0 (what a
// linearized file's first-page section says) or one not before its "%%EOF" ends no revision,
// and neither does an offset some earlier end already gave (a marker written twice). At most
// kMostRevisions are kept; further ones are only counted. The work is linear in the bytes fed.
class RevisionEnds {
 public:
  // Fed the bytes of a file from `start` on: offsets are the file's.
  explicit RevisionEnds(uint64_t start = 0) : fed_(start), next_from_(start) {}

  static constexpr size_t kMostRevisions = 4096;
  // How far before a marker its startxref is looked for.
  static constexpr size_t kLookBehind = 64;

  void feed(std::string_view chunk);

  const std::vector<RevisionEnd>& revisions() const { return revisions_; }
  // How many revisions there were past kMostRevisions.
  size_t more() const { return more_; }

 private:
  // The end of what was fed before: where a marker and the startxref before it may have begun.
  std::string tail_;
  uint64_t fed_;
  // Where the last marker found began, so that one in the tail is not found again.
  uint64_t next_from_;
  std::vector<RevisionEnd> revisions_;
  size_t more_ = 0;
};

}  // namespace plain

namespace plain {

// What the cross-reference section at the start of some bytes says of the section before it.
struct Section {
  enum class Found {
    kPrevious,    // its trailer (or stream dictionary) names one: `previous`
    kNone,        // it names none
    kCutOff,      // the bytes end before its trailer does: more of them may tell
    kUnreadable,  // not a section: no table, no stream object's dictionary, damage
  };
  Found found = Found::kUnreadable;
  uint64_t previous = 0;
};

// The most entries read_section() steps over in one table.
inline constexpr size_t kMostSectionEntries = size_t{4} << 20;
// How deep read_section() follows dictionaries and arrays inside a trailer.
inline constexpr int kMostTrailerDepth = 64;

// Reads the cross-reference section at the start of `bytes` (white space before it skipped):
// a table ("xref", subsections of a first number and a count followed by that many entries of
// three words, then "trailer" and its dictionary) or a cross-reference stream ("N G obj" and its
// dictionary), up to the end of that dictionary, for its own /Prev: an integer of at most 19
// digits, at the dictionary's top level (strings, comments and nested dictionaries and arrays
// stepped over). The work is linear in the bytes read.
Section read_section(std::string_view bytes);

}  // namespace plain
