/*
 * Shared file-system steps of extraction. Free space is checked first. Files are created with
 * owner-only access, filled, then given their final mode and date as they are closed. Folders
 * remembers folder attributes until finish applies them after all contents exist. Errors carry the
 * item's file name and the system's message.
 */
#include "platform/archive/extraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/archive/archive_error.h"
#include "platform/base/file_helpers.h"

namespace fs = std::filesystem;

namespace archive::extraction {

namespace {

bool writeFailed(base::Error* error, const fs::path& path, int err) {
  return fail(error, ArchiveErrorCode::WriteFailed, path.filename().string() + ": " + std::strerror(err));
}

timespec times(std::optional<std::int64_t> modificationTime) {
  // UTIME_OMIT leaves that stamp as it is, so a missing date keeps the time of writing.
  if (!modificationTime) return {0, UTIME_OMIT};
  return {static_cast<time_t>(*modificationTime), 0};
}

}  // namespace

mode_t fileMode(std::optional<std::uint32_t> stored) {
  // Only permission bits survive and the owner always gets read and write: stored 04755 gives
  // 0755, stored 0444 gives 0644.
  return stored ? static_cast<mode_t>((*stored & 0777) | 0600) : 0644;
}

mode_t folderMode(std::optional<std::uint32_t> stored) {
  return stored ? static_cast<mode_t>((*stored & 0777) | 0700) : 0755;
}

bool checkFreeSpace(const fs::path& folder, std::uint64_t bytes, std::uint64_t items, base::Error* error) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return writeFailed(error, folder, errno);
  const std::uint64_t available = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  // Every file and folder takes at least a block of its own.
  const std::uint64_t block = info.f_frsize ? info.f_frsize : 4096;
  // Saturates instead of wrapping when items times block would overflow.
  const std::uint64_t overhead = items > UINT64_MAX / block ? UINT64_MAX : items * block;
  // Testing bytes first keeps available - bytes from wrapping. With 10000 bytes free, 6000 bytes
  // of contents leave 4000, but two items of 4096-byte blocks need 8192, so it fails.
  if (bytes > available || overhead > available - bytes)
    return fail(error, ArchiveErrorCode::TooLarge,
                "the archive needs " + std::to_string(bytes) + " bytes, more than the free space of " +
                    std::to_string(available) + " bytes");
  return true;
}

int createFile(const fs::path& path, base::Error* error) {
  // Starts at 0600 so the owner can write even when the final mode is read-only; finishFile sets
  // that mode later.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) writeFailed(error, path, errno);
  return fd;
}

bool writeToFile(int fd, const void* bytes, std::size_t size, const fs::path& path, base::Error* error) {
  return base::files::writeAll(fd, bytes, size) || writeFailed(error, path, errno);
}

bool finishFile(int fd, mode_t mode, std::optional<std::int64_t> modificationTime, const fs::path& path,
                base::Error* error) {
  const timespec stamps[2] = {{0, UTIME_OMIT}, times(modificationTime)};
  int err = 0;
  // The first failure's errno is kept, and the descriptor is closed in every case.
  if (::fchmod(fd, mode) != 0 || ::futimens(fd, stamps) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  return !err || writeFailed(error, path, err);
}

bool Folders::make(const fs::path& relative, base::Error* error) {
  std::error_code ec;
  fs::create_directories(destination_ / relative, ec);
  return !ec || writeFailed(error, destination_ / relative, ec.value());
}

void Folders::setAttributes(const fs::path& relative, mode_t mode, std::optional<std::int64_t> modificationTime) {
  // A later call for the same folder replaces its earlier attributes.
  attributes_[relative] = {mode, modificationTime};
}

bool Folders::finish(base::Error* error) {
  // Reverse order of the map: a folder's children sort after it, so they are finished first.
  for (auto it = attributes_.rbegin(); it != attributes_.rend(); ++it) {
    const fs::path path = destination_ / it->first;
    const timespec stamps[2] = {{0, UTIME_OMIT}, times(it->second.modificationTime)};
    if (::fchmodat(AT_FDCWD, path.c_str(), it->second.mode, 0) != 0 ||
        ::utimensat(AT_FDCWD, path.c_str(), stamps, AT_SYMLINK_NOFOLLOW) != 0)
      return writeFailed(error, path, errno);
  }
  return true;
}

}  // namespace archive::extraction
