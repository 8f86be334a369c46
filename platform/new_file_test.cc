#include "platform/new_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/support.h"

namespace {

namespace fs = std::filesystem;
namespace py = pybind11;
using testing_support::py_path;
using testing_support::read_file;
using testing_support::ScratchDir;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The contents go to a new file beside the target; the target keeps its earlier bytes until
// commit() puts the new file in its place, under its name, with nothing else left behind.
TEST(NewFile, TargetChangesOnlyAtCommit) {
  ScratchDir dir;
  const fs::path target = dir.write("copy.pdf", "earlier");
  platform::NewFile file(py_path(target), 0644);
  file.file().attr("write")(py::bytes("new contents"));
  ASSERT_EQ(names_in(dir.path()).size(), 2U);
  EXPECT_EQ(read_file(target), "earlier");

  file.commit();
  EXPECT_EQ(read_file(target), "new contents");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"copy.pdf"});
}

// A failure before commit() (the object destroyed as the failure unwinds) removes the new file.
TEST(NewFile, DestroyedBeforeCommitLeavesTheTargetAsItWas) {
  ScratchDir dir;
  const fs::path earlier = dir.write("copy.pdf", "earlier");
  const fs::path absent = dir.path() / "absent.pdf";
  for (const fs::path& target : {earlier, absent}) {
    platform::NewFile file(py_path(target), 0644);
    file.file().attr("write")(py::bytes("partial"));
  }
  EXPECT_EQ(read_file(earlier), "earlier");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"copy.pdf"});
}

}  // namespace
