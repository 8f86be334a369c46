// The file system on Windows: CreateFileW with CREATE_NEW, FlushFileBuffers, MoveFileExW.
#include <windows.h>

#include <bit>

#include "plain/file_system.h"

namespace plain {

namespace {

// The handle that create_new gave as an integer.
HANDLE handle_of(intptr_t handle) {
  return std::bit_cast<HANDLE>(handle);
}

class WindowsFileSystem : public FileSystem {
 public:
  SystemError create_new(const std::filesystem::path& path, unsigned /*mode*/, intptr_t& handle) override {
    // CREATE_NEW never opens an existing file nor follows a link. The file gets what a new file
    // in its directory gets. Shared for deletion alone: nobody else reads or writes it while it
    // is made, but its removal after a failure works even while a handle of it is still open
    // (the name goes at the latest when the last handle closes).
    HANDLE created = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) return static_cast<SystemError>(::GetLastError());
    handle = std::bit_cast<intptr_t>(created);
    return 0;
  }

  bool name_taken(SystemError error) const override {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
  }

  SystemError sync(intptr_t handle) override {
    return ::FlushFileBuffers(handle_of(handle)) ? 0 : static_cast<SystemError>(::GetLastError());
  }

  void close(intptr_t handle) override { ::CloseHandle(handle_of(handle)); }

  SystemError replace(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // One step, replacing what stands at the target; the move is on disk when it returns. It
    // fails when the target is read-only or open in a program that does not share deletion.
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    return static_cast<SystemError>(::GetLastError());
  }

  void remove(const std::filesystem::path& path) override { ::DeleteFileW(path.c_str()); }
};

}  // namespace

FileSystem& system_file_system() {
  static WindowsFileSystem files;
  return files;
}

}  // namespace plain
