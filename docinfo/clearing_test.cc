#include "docinfo/clearing.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "testing/support.h"

namespace {

namespace py = pybind11;
using testing_support::Pdf;
using testing_support::py_path;
using testing_support::read_file;
using testing_support::ScratchDir;

// The copy's entries as "key=value" texts, read back by pypdf itself (not through the bridge
// whose clearing is under test).
std::vector<std::string> entries_of(const std::filesystem::path& path) {
  py::object info = py::module_::import("pypdf").attr("PdfReader")(py_path(path)).attr("metadata");
  std::vector<std::string> out;
  // The order is the dictionary's own, and the tests compare it too.
  for (auto [k, v] : py::dict(info)) out.push_back(py::str(k).cast<std::string>() + "=" + py::str(v).cast<std::string>());
  return out;
}

// Records what the clearing tells it, in order: each stage, and "emptied" (with whether the copy
// existed then).
class Events : public docinfo::ClearingProgress {
 public:
  explicit Events(std::filesystem::path copy) : copy_(std::move(copy)) {}
  void now(docinfo::Stage stage, HowFar how_far) override {
    // The stage's number is the index, so stage_names must follow the order of the Stage
    // enumerators; at() throws for a stage beyond the list.
    seen.push_back(stage_names.at(static_cast<size_t>(stage)));
    // Asked at once and not stored: the callbacks refer to the open reader or output file, which
    // clear closes later. Some stages pass none.
    if (how_far) how_far();
  }
  // Looks at the disk at the moment of the call, so a copy written too early changes the recorded
  // text and fails the comparison of events.
  void entries_emptied() override { seen.emplace_back(std::filesystem::exists(copy_) ? "emptied, copy written" : "emptied"); }
  std::vector<std::string> seen;

 private:
  const std::vector<std::string> stage_names = {"reading information", "reading", "copying", "clearing", "writing"};
  std::filesystem::path copy_;
};

struct ClearingCase {
  // Also the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // Tells a document with no information dictionary from one whose dictionary is empty, as the
  // info text is empty for both.
  bool has_info;
  const char* info;
  std::vector<std::string> entries;
  friend void PrintTo(const ClearingCase& c, std::ostream* os) { *os << c.name; }
};

class Clear : public testing::TestWithParam<ClearingCase> {};

TEST_P(Clear, EmptiesEveryEntryAndStampsTheAuthor) {
  ScratchDir dir;
  Pdf pdf;
  pdf.has_info = GetParam().has_info;
  pdf.info = GetParam().info;
  const auto input = dir.write("report.pdf", pdf.bytes());
  const std::string before = read_file(input);

  Events events(dir.path() / "report_output.pdf");
  EXPECT_EQ(docinfo::clear(py_path(input), events).count({plain::Rule::kSignature, "signature"}), 0U);

  EXPECT_EQ(entries_of(dir.path() / "report_output.pdf"), GetParam().entries);
  EXPECT_EQ(read_file(input), before);
  EXPECT_EQ(events.seen,
            (std::vector<std::string>{"reading", "copying", "clearing", "emptied", "writing", "writing"}));
}

// An existing /Author keeps its place, while a missing one is added last: "/Title (T)" gives
// "/Title=", then "/Author=e". The lists are complete, so an extra entry in the copy fails the
// test.
INSTANTIATE_TEST_SUITE_P(
    Cases, Clear,
    testing::Values(
        ClearingCase{"AuthorTitleProducer", true, "/Author (A) /Title (T) /Producer (P)",
                     {"/Author=e", "/Title=", "/Producer="}},
        ClearingCase{"NoAuthor", true, "/Title (T)", {"/Title=", "/Author=e"}},
        ClearingCase{"EmptyDictionary", true, "", {"/Author=e"}},
        ClearingCase{"NoInfo", false, "", {"/Author=e"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Clear, UnreadableInputFailsBeforeTheEntriesAreEmptiedAndWritesNothing) {
  ScratchDir dir;
  const auto input = dir.write("broken.pdf", "not a pdf at all");
  Events events(dir.path() / "broken_output.pdf");
  EXPECT_THROW(docinfo::clear(py_path(input), events), py::error_already_set);
  // The stage is announced before the file is parsed, so a failed read still leaves this one
  // event.
  EXPECT_EQ(events.seen, std::vector<std::string>{"reading"});
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "broken_output.pdf"));
}

// Changes the document once the clearing has copied it: what a program writing to the same file
// meanwhile does.
class ChangedWhileCleared : public docinfo::ClearingProgress {
 public:
  explicit ChangedWhileCleared(std::filesystem::path input) : input_(std::move(input)) {}
  void now(docinfo::Stage stage, HowFar /*how_far*/) override {
    if (stage == docinfo::Stage::kClearing) std::ofstream(input_, std::ios::binary | std::ios::app) << "\n% more";
  }
  void entries_emptied() override {}

 private:
  std::filesystem::path input_;
};

// A document too large to be read whole leaves its large streams' bytes in the file until the
// copy is written: if the file changes before then, the clearing fails and writes nothing, and
// an earlier copy stays.
TEST(Clear, ADocumentThatChangesBeforeItsCopyIsWrittenFailsAndWritesNothing) {
  ScratchDir dir;
  Pdf pdf;
  pdf.pages = "/Kids [4 0 R] /Count 1";
  const std::string pixels(size_t{17} << 20, '\x80');
  pdf.objects = {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Resources << /XObject << /Im0 5 0 R >> >> >>",
                 "<< /Type /XObject /Subtype /Image /Width 4352 /Height 4096 /ColorSpace /DeviceGray "
                 "/BitsPerComponent 8 /Length " + std::to_string(pixels.size()) + " >>\nstream\n" + pixels +
                     "\nendstream"};
  const auto input = dir.write("large.pdf", pdf.bytes());
  const auto earlier = dir.write("large_output.pdf", "an earlier copy");
  ChangedWhileCleared progress(input);
  try {
    docinfo::clear(py_path(input), progress);
    FAIL() << "no error for a document that changed";
  } catch (py::error_already_set& e) {
    EXPECT_TRUE(e.matches(PyExc_OSError)) << e.what();
  }
  EXPECT_EQ(read_file(earlier), "an earlier copy");
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 2U);
}

TEST(Clear, SignaturesAreCountedForTheCaller) {
  ScratchDir dir;
  Pdf pdf;
  pdf.catalog_extra = "/AcroForm << /Fields [4 0 R] /SigFlags 3 >>";
  pdf.objects = {"<< /FT /Sig /T (s) /V 5 0 R >>",
                 "<< /Type /Sig /Filter /Adobe.PPKLite /Contents <00> /ByteRange [0 1 2 3] >>"};
  const auto input = dir.write("signed.pdf", pdf.bytes());
  Events events(dir.path() / "signed_output.pdf");
  EXPECT_EQ(docinfo::clear(py_path(input), events).count({plain::Rule::kSignature, "signature"}), 1U);
}

// `bytes` with an incremental update appended: `objects` (number, body), then a table of them and
// of the free entries `freed` (number, generation), and a trailer naming the section before.
std::string updated(std::string bytes, const std::vector<std::pair<int, std::string>>& objects,
                    const std::vector<std::pair<int, int>>& freed) {
  const size_t startxref = bytes.rfind("startxref\n");
  const std::string previous = bytes.substr(startxref + 10, bytes.find('\n', startxref + 10) - startxref - 10);
  std::vector<std::pair<int, std::string>> entries = {{0, "0000000000 65535 f \n"}};
  for (const auto& [number, body] : objects) {
    char entry[21];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", bytes.size());
    entries.emplace_back(number, entry);
    bytes += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  for (const auto& [number, generation] : freed) {
    char entry[21];
    std::snprintf(entry, sizeof entry, "0000000000 %05d f \n", generation);
    entries.emplace_back(number, entry);
  }
  const size_t table = bytes.size();
  bytes += "xref\n";
  for (const auto& [number, entry] : entries) bytes += std::to_string(number) + " 1\n" + entry;
  return bytes + "trailer\n<< /Size 7 /Root 1 0 R /Info 3 0 R /Prev " + previous + " >>\nstartxref\n" +
         std::to_string(table) + "\n%%EOF\n";
}

// The page (object 4) has a comment (object 5) and content (object 6). What the newest revision
// frees reads as null in the copy, not as the earlier revision's object with what it held; what
// an update freed and a later one wrote again stays.
TEST(Clear, WhatTheNewestRevisionFreesIsNullInTheCopy) {
  ScratchDir dir;
  Pdf pdf;
  pdf.pages = "/Kids [4 0 R] /Count 1";
  pdf.objects = {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Annots [5 0 R] /Contents 6 0 R >>",
                 "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /T (OLDAUTHOR) /Contents (OLDCOMMENT) >>",
                 "<< /Length 9 >>\nstream\n(OLDTEXT)\nendstream"};
  const std::string original = pdf.bytes();
  const std::string freed = updated(original, {}, {{5, 1}});
  const std::string reused = updated(updated(original, {}, {{6, 1}}), {{6, "<< /Length 9 >>\nstream\n(NEWTEXT)\nendstream"}}, {});
  for (const auto& [name, bytes, gone, kept] :
       {std::tuple{"freed", freed, std::vector<std::string>{"OLDAUTHOR", "OLDCOMMENT", "/Annot "}, "OLDTEXT"},
        std::tuple{"reused", reused, std::vector<std::string>{"OLDTEXT"}, "NEWTEXT"}}) {
    const auto input = dir.write(std::string(name) + ".pdf", bytes);
    Events events(dir.path() / (std::string(name) + "_output.pdf"));
    docinfo::clear(py_path(input), events);
    const std::string copy = read_file(dir.path() / (std::string(name) + "_output.pdf"));
    for (const std::string& text : gone) EXPECT_EQ(copy.find(text), std::string::npos) << name << ": " << text;
    EXPECT_NE(copy.find(kept), std::string::npos) << name;
  }
}

// Keeps the last `how_far` it was given, as the status line keeps it until the clearing's
// caller ends the line.
class KeepsHowFar : public docinfo::ClearingProgress {
 public:
  void now(docinfo::Stage /*stage*/, HowFar how_far) override { last = std::move(how_far); }
  void entries_emptied() override {}
  HowFar last;
};

// While alive, no file of the process grows past `bytes` (a full disk, on demand): a write
// beyond fails with EFBIG (the runtime ignores SIGXFSZ).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

// A write that fails ends the clearing with the writing's `how_far` still held by the caller:
// asked then, it raises the runtime's error for the closed file; the file object it asks is
// still there.
TEST(Clear, AFailedWriteLeavesAHowFarThatStillAnswers) {
  ScratchDir dir;
  const auto input = dir.write("report.pdf", Pdf().bytes());
  KeepsHowFar progress;
  try {
    const FileSizeLimit full(16);
    docinfo::clear(py_path(input), progress);
    FAIL() << "the copy was written past the limit";
  } catch (py::error_already_set& e) {
    EXPECT_TRUE(e.matches(PyExc_OSError)) << e.what();
  }
  ASSERT_TRUE(progress.last) << "no how_far for the writing";
  try {
    progress.last();
    FAIL() << "a closed file told how far it was";
  } catch (py::error_already_set& e) {
    EXPECT_TRUE(e.matches(PyExc_ValueError)) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "report_output.pdf"));
}

}  // namespace
