#include "plain/staged_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using plain::StagedFile;
using plain::SystemError;

constexpr SystemError kTaken = 17;
constexpr SystemError kNoSpace = 28;
constexpr SystemError kDenied = 13;

// A file system in memory that fails what a test asks: the first `taken` names are taken, and
// a creation, sync or move fails with the error set for it.
class FakeFiles : public plain::FileSystem {
 public:
  int taken = 0;
  SystemError create_fails = 0;
  SystemError sync_fails = 0;
  SystemError replace_fails = 0;
  std::map<fs::path, std::string> files;  // name -> what stands there
  std::vector<std::string> calls;

  SystemError create_new(const fs::path& path, unsigned, intptr_t& handle) override {
    calls.push_back("create " + path.filename().string());
    if (taken > 0) {
      --taken;
      return kTaken;
    }
    if (create_fails != 0) return create_fails;
    files[path] = "staged";
    handle = 3;
    return 0;
  }
  bool name_taken(SystemError error) const override { return error == kTaken; }
  SystemError sync(intptr_t) override {
    calls.emplace_back("sync");
    return sync_fails;
  }
  void close(intptr_t) override { calls.emplace_back("close handle"); }
  SystemError replace(const fs::path& from, const fs::path& to) override {
    calls.emplace_back("replace");
    if (replace_fails != 0) return replace_fails;
    files[to] = files.at(from);
    files.erase(from);
    return 0;
  }
  void remove(const fs::path& path) override {
    calls.emplace_back("remove");
    files.erase(path);
  }
};

// Suffixes counted from 0, so that each try's name is known.
std::function<std::string()> counted() {
  return [n = 0]() mutable { return std::to_string(n++); };
}

const fs::path kTarget = "/docs/report_output.pdf";

struct CreationCase {
  const char* name;
  int taken;
  SystemError fails;
  SystemError error;           // what error() gives
  const char* created;         // the staged file's name, or "" when none
  size_t tries;
  friend void PrintTo(const CreationCase& c, std::ostream* os) { *os << c.name; }
};

class Creation : public testing::TestWithParam<CreationCase> {};

// A name taken (by an earlier run's leftover, or an attacker's file or link) gets another; any
// other failure is the answer at once.
TEST_P(Creation, TakesAnotherNameOnlyWhenOneIsTaken) {
  FakeFiles files;
  files.taken = GetParam().taken;
  files.create_fails = GetParam().fails;
  {
    StagedFile staged(files, kTarget, 0644, counted());
    EXPECT_EQ(staged.error(), GetParam().error);
    EXPECT_EQ(staged.path(), *GetParam().created ? fs::path("/docs") / GetParam().created : fs::path());
    EXPECT_EQ(files.calls.size(), GetParam().tries);
  }
  EXPECT_TRUE(files.files.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Creation,
    testing::Values(CreationCase{"FirstName", 0, 0, 0, ".pdf-docinfo-0", 1},
                    CreationCase{"OneTaken", 1, 0, 0, ".pdf-docinfo-1", 2},
                    CreationCase{"AllButTheLastTaken", plain::kStagingAttempts - 1, 0, 0, ".pdf-docinfo-15",
                                 plain::kStagingAttempts},
                    CreationCase{"AllTaken", plain::kStagingAttempts, 0, kTaken, "", plain::kStagingAttempts},
                    CreationCase{"DirectoryNotWritable", 0, kDenied, kDenied, "", 1},
                    CreationCase{"TakenThenDiskFull", 2, kNoSpace, kNoSpace, "", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StagedFile, CommitSyncsClosesThenMovesOverTheTarget) {
  FakeFiles files;
  files.files[kTarget] = "earlier copy";
  {
    StagedFile staged(files, kTarget, 0644, counted());
    EXPECT_EQ(staged.commit([&] { files.calls.emplace_back("close"); }), 0);
  }
  EXPECT_EQ(files.calls, (std::vector<std::string>{"create .pdf-docinfo-0", "sync", "close", "replace"}));
  EXPECT_EQ(files.files, (std::map<fs::path, std::string>{{kTarget, "staged"}}));
}

struct CommitFailure {
  const char* name;
  SystemError sync_fails;
  SystemError replace_fails;
  std::vector<std::string> calls;
  friend void PrintTo(const CommitFailure& c, std::ostream* os) { *os << c.name; }
};

class FailedCommit : public testing::TestWithParam<CommitFailure> {};

// A full disk at the sync, or a move refused (a write-protected copy, one held open elsewhere),
// leave the earlier copy as it was and no staged file behind.
TEST_P(FailedCommit, LeavesTheTargetAsItWasAndNoStagedFile) {
  FakeFiles files;
  files.files[kTarget] = "earlier copy";
  files.sync_fails = GetParam().sync_fails;
  files.replace_fails = GetParam().replace_fails;
  {
    StagedFile staged(files, kTarget, 0644, counted());
    EXPECT_EQ(staged.commit([&] { files.calls.emplace_back("close"); }),
              GetParam().sync_fails != 0 ? GetParam().sync_fails : GetParam().replace_fails);
  }
  EXPECT_EQ(files.calls, GetParam().calls);
  EXPECT_EQ(files.files, (std::map<fs::path, std::string>{{kTarget, "earlier copy"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedCommit,
    testing::Values(CommitFailure{"SyncFails", kNoSpace, 0, {"create .pdf-docinfo-0", "sync", "close", "remove"}},
                    CommitFailure{"MoveFails", 0, kDenied,
                                  {"create .pdf-docinfo-0", "sync", "close", "replace", "remove"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The runtime's file may fail to close (its last buffer not written): the failure propagates,
// and the staged file goes all the same.
TEST(StagedFile, CloseThatThrowsStillRemovesTheStagedFile) {
  FakeFiles files;
  {
    StagedFile staged(files, kTarget, 0644, counted());
    EXPECT_THROW(staged.commit([] { throw std::runtime_error("close failed"); }), std::runtime_error);
  }
  EXPECT_EQ(files.calls, (std::vector<std::string>{"create .pdf-docinfo-0", "sync", "remove"}));
  EXPECT_TRUE(files.files.empty());
}

TEST(StagedFile, NotCommittedIsRemoved) {
  FakeFiles files;
  { StagedFile staged(files, "report_output.pdf", 0644, counted()); }
  EXPECT_EQ(files.calls, (std::vector<std::string>{"create .pdf-docinfo-0", "remove"}));
  EXPECT_TRUE(files.files.empty());
}

}  // namespace
