// The file system on POSIX: open with O_EXCL, fsync, rename and the directory's fsync.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plain/file_system.h"

namespace plain {

namespace {

class PosixFileSystem : public FileSystem {
 public:
  SystemError create_new(const std::filesystem::path& path, unsigned mode, intptr_t& handle) override {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, mode & 0777 & ~mask) != 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(path.c_str());
      return error;
    }
    handle = fd;
    return 0;
  }

  bool name_taken(SystemError error) const override { return error == EEXIST; }

  SystemError sync(intptr_t handle) override { return ::fsync(static_cast<int>(handle)) == 0 ? 0 : errno; }

  void close(intptr_t handle) override { ::close(static_cast<int>(handle)); }

  SystemError replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return errno;
    // The rename itself is durable only once the directory is synced. A directory that cannot
    // be opened (write and search permission without read) cannot be synced; the copy is
    // complete all the same.
    std::filesystem::path directory = to.parent_path();
    if (directory.empty()) directory = ".";
    const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return 0;
    const int synced = ::fsync(dir_fd);
    const int error = errno;
    ::close(dir_fd);
    return synced != 0 && error != EINVAL ? error : 0;
  }

  void remove(const std::filesystem::path& path) override { ::unlink(path.c_str()); }
};

}  // namespace

FileSystem& system_file_system() {
  static PosixFileSystem files;
  return files;
}

}  // namespace plain
