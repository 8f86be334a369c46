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
  uint64_t fed_ = 0;
  // Where the last marker found began, so that one in the tail is not found again.
  uint64_t next_from_ = 0;
  std::vector<RevisionEnd> revisions_;
  size_t more_ = 0;
};

}  // namespace plain
