// A new file staged beside its target and moved over it in one step once complete: the output
// copy's steps and their failures, the same on every system (see FileSystem for what differs).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "plain/file_system.h"

namespace plain {

// How many unpredictable names are tried when each one found is taken.
inline constexpr int kStagingAttempts = 16;

class StagedFile {
 public:
  // Creates, through `files`, a new file in the directory of `target` (the current directory
  // when it names none), named ".pdf-docinfo-" and what `suffix` returns (an unpredictable
  // text), with the permission bits `mode` as FileSystem::create_new gives them. A name that is
  // taken gets another, kStagingAttempts names at most. error() says why none was created.
  StagedFile(FileSystem& files, std::filesystem::path target, unsigned mode,
             const std::function<std::string()>& suffix);
  // Removes the staged file unless it was committed; whoever holds it open closes it first.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // 0 when the file was created; otherwise the error of the last try, and nothing else works.
  SystemError error() const { return error_; }
  intptr_t handle() const { return handle_; }
  const std::filesystem::path& path() const { return path_; }

  // Puts the staged file in the target's place: syncs it, has `close` close it (the caller's
  // open file owns the handle), then moves it over the target. Returns 0, or the error of the
  // sync or the move: the target is then as it was (a failing directory sync after the move
  // excepted, see FileSystem::replace) and the staged file goes at destruction. `close` may
  // throw; the staged file goes all the same.
  SystemError commit(const std::function<void()>& close);

 private:
  FileSystem& files_;
  std::filesystem::path target_;
  std::filesystem::path path_;
  intptr_t handle_ = -1;
  SystemError error_ = 0;
  bool committed_ = false;
};

}  // namespace plain
