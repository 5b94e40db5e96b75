/*
 * Wraps POSIX and GIO calls for file work: capped whole-file reads, extended attributes, moves
 * that never replace, atomic writes, flushes to disk and the trash. Each function opens and closes
 * its own descriptors. Most report failure as false, none or an error code.
 */
#include "platform/base/file_helpers.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gio/gio.h>

#include <cerrno>

#include "platform/base/uuid.h"

namespace base::files {

namespace fs = std::filesystem;

namespace {

// Reads through one descriptor, so what is checked (a regular file, its size) is what is read.
template <typename Bytes>
std::optional<Bytes> readWhole(const fs::path& file, std::uintmax_t maxBytes) {
  // O_CLOEXEC keeps the descriptor from leaking into a child process started in the meantime.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Closes the descriptor on every return path.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info;
  // fstat checks the file actually opened. S_ISREG rejects folders, pipes and devices, whose
  // reported size is not their content.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return std::nullopt;
  Bytes bytes;
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      // The file may have grown since it was measured: go on reading, up to one byte past the cap.
      if (bytes.size() > maxBytes) return std::nullopt;
      // Example with maxBytes 100 and a 100-byte file that grew: the buffer grows to 101, a 101st
      // byte fills it, and the check above returns none.
      bytes.resize(std::min<std::uintmax_t>(maxBytes + 1, bytes.size() + 64 * 1024));
    }
    ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    // A read interrupted by a signal is simply retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  if (filled > maxBytes) return std::nullopt;
  // Trims to what was read, since the file may have shrunk after it was measured.
  bytes.resize(filled);
  return bytes;
}

}  // namespace

std::optional<Data> readWholeFile(const fs::path& file, std::uintmax_t maxBytes) {
  return readWhole<Data>(file, maxBytes);
}

std::optional<std::string> readWholeTextFile(const fs::path& file, std::uintmax_t maxBytes) {
  return readWhole<std::string>(file, maxBytes);
}

bool setExtendedAttribute(const fs::path& path, const std::string& name, const std::vector<std::uint8_t>& value) {
  // Flags 0 create the attribute or replace an existing one.
  return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

std::optional<std::vector<std::uint8_t>> extendedAttribute(const fs::path& path, const std::string& name) {
  // A first call with no buffer only asks for the value's length.
  ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
  if (size < 0) return std::nullopt;
  std::vector<std::uint8_t> value(static_cast<size_t>(size));
  // The value may change between the two calls; a longer one makes this call fail, and a shorter
  // one is trimmed below.
  size = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
  if (size < 0) return std::nullopt;
  value.resize(static_cast<size_t>(size));
  return value;
}

bool moveItemWithoutReplacing(const fs::path& from, const fs::path& to, std::error_code& ec) {
  ec.clear();
  // RENAME_NOREPLACE makes the existence check and the move a single step.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int err = errno;
  // Only a move across file systems (EXDEV) or a kernel or file system without RENAME_NOREPLACE
  // (EINVAL, ENOSYS) falls back to copying; any other error, such as an existing destination, is
  // returned as is.
  if (err != EXDEV && err != EINVAL && err != ENOSYS) {
    ec = std::error_code(err, std::generic_category());
    return false;
  }
  // A dangling symbolic link at the destination counts as present.
  if (fs::exists(fs::symlink_status(to))) {
    ec = std::make_error_code(std::errc::file_exists);
    return false;
  }
  fs::copy(from, to, fs::copy_options::recursive, ec);
  if (ec) {
    std::error_code ignored;
    // Removes a partial copy; ec keeps the copy's error.
    fs::remove_all(to, ignored);
    return false;
  }
  // The source is removed only after the whole copy succeeded; if removal fails, both exist and ec
  // says why.
  fs::remove_all(from, ec);
  return !ec;
}

std::optional<fs::path> copyIntoFolderOfItsOwn(const fs::path& source, const fs::path& parent) {
  std::error_code ec;
  const fs::path name = source.filename();
  // Rejects paths without a real file name (ending in "." or "..") and missing sources; a dangling
  // link counts as present.
  if (name.empty() || name == "." || name == ".." || !fs::exists(fs::symlink_status(source, ec))) return std::nullopt;
  // A fresh UUID-named folder keeps copies of items with the same name apart.
  const fs::path folder = parent / UUID().UUIDString();
  // create_directories also returns false when the folder already existed, so an existing folder
  // is never reused.
  if (!fs::create_directories(folder, ec)) return std::nullopt;
  const fs::path copy = folder / name;
  fs::copy(source, copy, fs::copy_options::recursive, ec);
  if (ec) {
    fs::remove_all(folder, ec);
    return std::nullopt;
  }
  return copy;
}

bool writeAll(int fd, const void* bytes, std::size_t size) {
  const auto* next = static_cast<const char*>(bytes);
  while (size > 0) {
    // write may take fewer bytes than asked, so the loop moves past what was written.
    ssize_t n = ::write(fd, next, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    next += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool writeFileAtomically(const fs::path& path, std::string_view bytes) {
  // The temporary file lies in the same folder, so the rename stays on one file system. mkstemp
  // replaces the X's with a unique suffix.
  std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // fsync before the rename, so the content is on disk before the name points at it.
  bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  // close is called even after a failed write, and its own failure also counts.
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool synchronizeItem(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

bool synchronizeFileSystem(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // syncfs flushes the whole file system that holds the descriptor, not just this item.
  bool ok = ::syncfs(fd) == 0;
  return ::close(fd) == 0 && ok;
}

bool moveItemToTrash(const fs::path& path, std::string* error) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* failure = nullptr;
  const bool trashed = g_file_trash(file, nullptr, &failure);
  // The message is copied before the GError is freed.
  if (!trashed && error) *error = failure ? failure->message : "no trash";
  if (failure) g_error_free(failure);
  g_object_unref(file);
  return trashed;
}

}  // namespace base::files
