#include "platform/raw_console.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testing/support.h"

namespace {

using testing_support::ScratchDir;

// While alive, the descriptor `fd` is the file `path`.
class Redirected {
 public:
  Redirected(int fd, const std::string& path, int flags) : fd_(fd), saved_(::dup(fd)) {
    const int file = ::open(path.c_str(), flags, 0600);
    ::dup2(file, fd_);
    ::close(file);
  }
  ~Redirected() {
    ::dup2(saved_, fd_);
    ::close(saved_);
  }
  Redirected(const Redirected&) = delete;
  Redirected& operator=(const Redirected&) = delete;

 private:
  int fd_;
  int saved_;
};

TEST(WriteWithoutRuntime, WritesTheTextAsItIsToTheStreamAsked) {
  ScratchDir dir;
  const std::string text = "pdf-docinfo: the runtime is missing \xe6\x97\xa5\n";
  for (const bool to_error : {true, false}) {
    const std::string path = (dir.path() / (to_error ? "err" : "out")).string();
    {
      Redirected redirected(to_error ? STDERR_FILENO : STDOUT_FILENO, path, O_WRONLY | O_CREAT | O_TRUNC);
      platform::write_without_runtime(to_error, text);
    }
    EXPECT_EQ(testing_support::read_file(path), text) << to_error;
  }
}

// The pause takes one line, and no more, or ends with the input.
TEST(ReadLineWithoutRuntime, TakesOneLineOrTheEndOfInput) {
  ScratchDir dir;
  const std::string lines = dir.write("lines", "first line\nsecond\n").string();
  const std::string empty = dir.write("empty", "").string();
  {
    Redirected redirected(STDIN_FILENO, lines, O_RDONLY);
    platform::read_line_without_runtime();
    EXPECT_EQ(std::getchar(), 's');
  }
  std::clearerr(stdin);
  {
    Redirected redirected(STDIN_FILENO, empty, O_RDONLY);
    platform::read_line_without_runtime();
  }
  std::clearerr(stdin);
}

}  // namespace
