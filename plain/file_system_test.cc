#include "plain/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using plain::SystemError;

// A fresh directory under the system's temporary directory, removed with its contents.
class Scratch {
 public:
  Scratch() : path_(fs::temp_directory_path() / ("pdf-docinfo-units-" + std::to_string(std::random_device()()))) {
    fs::create_directory(path_);
  }
  ~Scratch() { fs::remove_all(path_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& path, const char* text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The system's own file system, as the staged file uses it: a new name only, a sync, a move
// over what stands at the target, a removal.
TEST(SystemFileSystem, CreatesSyncsMovesAndRemoves) {
  Scratch dir;
  plain::FileSystem& files = plain::system_file_system();
  intptr_t handle = -1;
  ASSERT_EQ(files.create_new(dir / "staged", 0644, handle), 0);
  EXPECT_EQ(files.sync(handle), 0);
  files.close(handle);

  write(dir / "copy.pdf", "earlier copy");
  EXPECT_EQ(files.replace(dir / "staged", dir / "copy.pdf"), 0);
  EXPECT_FALSE(fs::exists(dir / "staged"));
  EXPECT_EQ(contents(dir / "copy.pdf"), "");

  EXPECT_NE(files.replace(dir / "staged", dir / "copy.pdf"), 0);
  EXPECT_TRUE(fs::exists(dir / "copy.pdf"));
  files.remove(dir / "copy.pdf");
  EXPECT_FALSE(fs::exists(dir / "copy.pdf"));
}

// Whatever stands at the name, the creation fails as a name taken and leaves it as it was.
TEST(SystemFileSystem, NameTakenByAFileOrADirectory) {
  Scratch dir;
  plain::FileSystem& files = plain::system_file_system();
  write(dir / "file", "someone's");
  fs::create_directory(dir / "directory");
  for (const char* name : {"file", "directory"}) {
    intptr_t handle = -1;
    const SystemError error = files.create_new(dir / name, 0644, handle);
    EXPECT_TRUE(files.name_taken(error)) << name << ": " << error;
  }
  EXPECT_EQ(contents(dir / "file"), "someone's");
}

// A link at the name, even one that leads nowhere, is never followed: nothing is created where
// it points.
TEST(SystemFileSystem, NameTakenByALinkThatIsNotFollowed) {
  Scratch dir;
  try {
    fs::create_symlink(dir / "elsewhere", dir / "link");
  } catch (const fs::filesystem_error&) {
    GTEST_SKIP() << "this system makes no links for this user";
  }
  plain::FileSystem& files = plain::system_file_system();
  intptr_t handle = -1;
  EXPECT_TRUE(files.name_taken(files.create_new(dir / "link", 0644, handle)));
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

// The cleanup after a failure removes a new file that is still open (a handle that a failure left
// open): once that handle is closed, nothing stays at the name.
TEST(SystemFileSystem, RemovesANewFileThatIsStillOpen) {
  Scratch dir;
  plain::FileSystem& files = plain::system_file_system();
  intptr_t handle = -1;
  ASSERT_EQ(files.create_new(dir / "staged", 0644, handle), 0);
  files.remove(dir / "staged");
  files.close(handle);
  EXPECT_FALSE(fs::exists(dir / "staged"));
}

}  // namespace
