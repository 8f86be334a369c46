#include "plain/staged_file.h"

#include <string>
#include <utility>

namespace plain {

StagedFile::StagedFile(FileSystem& files, std::filesystem::path target, unsigned mode,
                       const std::function<std::string()>& suffix)
    : files_(files), target_(std::move(target)) {
  std::filesystem::path directory = target_.parent_path();
  if (directory.empty()) directory = ".";
  for (int attempt = 0; attempt < kStagingAttempts; ++attempt) {
    path_ = directory / (".pdf-docinfo-" + suffix());
    error_ = files_.create_new(path_, mode, handle_);
    if (error_ == 0 || !files_.name_taken(error_)) break;
  }
  if (error_ != 0) path_.clear();
}

StagedFile::~StagedFile() {
  if (!committed_ && !path_.empty()) files_.remove(path_);
}

SystemError StagedFile::commit(const std::function<void()>& close) {
  const SystemError synced = files_.sync(handle_);
  close();
  if (synced != 0) return synced;
  const SystemError moved = files_.replace(path_, target_);
  // A move that failed leaves the staged file, which goes at destruction. (After a move whose
  // directory sync failed, the name is gone already and its removal does nothing.)
  committed_ = moved == 0;
  return moved;
}

}  // namespace plain
