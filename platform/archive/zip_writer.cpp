/*
 * Builds zip archives through minizip's zip API. create opens the handle, and each add method
 * opens one entry with openEntry, streams the contents or writes none, and closes the entry before
 * the next can start, since the handle holds one open entry at a time. openEntry turns a stat into
 * a DOS date, Unix mode attributes and a UTC timestamp extra field. finish writes the central
 * directory and clears zip_, so the destructor closes only archives left unfinished.
 */
#include "platform/archive/zip_writer.h"

#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/archive/archive_error.h"
#include "platform/archive/piece_size.h"

namespace fs = std::filesystem;

namespace archive {

namespace {

// The high byte 3 names Unix as the host system. The low byte 30 is the zip specification version
// 3.0.
constexpr uLong kMadeByUnix = (3 << 8) | 30;  // host system Unix: readers take the mode from the attributes
// This is general-purpose flag bit 11, which marks entry names as UTF-8.
constexpr uLong kUTF8Names = 1 << 11;
// The threshold sits 64 KiB below the 4 GiB limit of 32-bit sizes. A file measured at 4 GiB minus
// 64 KiB is already written as zip64.
constexpr std::uint64_t kZip64Threshold = 0xFFFF0000u;  // a margin for a file that grows while it is read

// The "UT" extra field: the modification time in UTC seconds, which the DOS date cannot hold.
struct TimestampField {
  // The layout is a two-byte tag, a two-byte data length of 5, a flag byte, then the four-byte
  // time, both numbers little-endian.
  unsigned char bytes[9];
  explicit TimestampField(std::int64_t seconds) {
    // The time is clamped into the 32-bit signed range the field holds: -5 becomes 0, and anything
    // past INT32_MAX becomes INT32_MAX.
    const auto t = static_cast<std::uint32_t>(seconds < 0 ? 0 : seconds > INT32_MAX ? INT32_MAX : seconds);
    const unsigned char head[5] = {0x55, 0x54, 5, 0, 1};
    std::memcpy(bytes, head, 5);
    // Byte 5 + i carries bits 8i to 8i + 7, least significant first.
    for (int i = 0; i < 4; ++i) bytes[5 + i] = static_cast<unsigned char>(t >> (8 * i));
  }
};

// The DOS date is taken from local time, as the DOS format has no zone. The external attributes
// carry the Unix mode.
zip_fileinfo fileInfo(const struct stat& st) {
  zip_fileinfo info{};
  std::tm local{};
  const time_t seconds = st.st_mtime;
  localtime_r(&seconds, &local);
  // Any time before 1980 becomes midnight on 1 January 1980, with tm_mon 0 and the clock fields
  // zeroed.
  if (local.tm_year < 80) {  // the DOS date starts in 1980
    local = std::tm{};
    local.tm_mday = 1;
    local.tm_year = 80;
  }
  // The month stays zero-based as in std::tm, and the year is passed in full, since tm_year counts
  // from 1900.
  info.tmz_date = {static_cast<uInt>(local.tm_sec), static_cast<uInt>(local.tm_min), static_cast<uInt>(local.tm_hour),
                   static_cast<uInt>(local.tm_mday), static_cast<uInt>(local.tm_mon),
                   static_cast<uInt>(local.tm_year + 1900)};
  // The mode fills the high 16 bits. For example, a 0644 regular file (st_mode 0100644, that is
  // 0x81A4) gives 0x81A40000.
  info.external_fa = static_cast<uLong>(st.st_mode & 0xFFFF) << 16;
  if (S_ISDIR(st.st_mode)) info.external_fa |= 0x10;  // the DOS folder bit
  return info;
}

// The timestamp goes into both the local and the central extra field. Deflated entries use raw
// deflate (-MAX_WBITS); folders are stored with method 0. The zip64 choice is made from the stat
// size before any data is read.
bool openEntry(void* zip, const std::string& name, const struct stat& st, bool compressed, base::Error* error) {
  const zip_fileinfo info = fileInfo(st);
  const TimestampField timestamp(st.st_mtime);
  const int zip64 = static_cast<std::uint64_t>(st.st_size) >= kZip64Threshold ? 1 : 0;
  int rc = zipOpenNewFileInZip4_64(zip, name.c_str(), &info, timestamp.bytes, sizeof timestamp.bytes, timestamp.bytes,
                                   sizeof timestamp.bytes, nullptr, compressed ? Z_DEFLATED : 0,
                                   compressed ? Z_DEFAULT_COMPRESSION : 0, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                   Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix, kUTF8Names, zip64);
  // The error is filled only when opening the entry failed, because of the short-circuit.
  return rc == ZIP_OK || fail(error, ArchiveErrorCode::WriteFailed, "cannot add " + name + " to the archive");
}

}  // namespace

std::unique_ptr<ZipWriter> ZipWriter::create(const fs::path& archive, base::Error* error) {
  // APPEND_STATUS_CREATE creates the file, or truncates one already there.
  zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
  if (!zip) {
    fail(error, ArchiveErrorCode::WriteFailed, "cannot create " + archive.filename().string() + ": " + std::strerror(errno));
    return nullptr;
  }
  return std::unique_ptr<ZipWriter>(new ZipWriter(zip));
}

ZipWriter::~ZipWriter() {
  // This closes only an archive that finish never reached, since finish sets zip_ to null.
  if (zip_) zipClose(zip_, nullptr);
}

bool ZipWriter::addFile(const fs::path& source, std::string_view name, base::Error* error) {
  return addFileIfPresent(source, name, false, error);
}

bool ZipWriter::addFileIfPresent(const fs::path& source, std::string_view name, bool vanishedIsFine,
                                 base::Error* error) {
  const std::string entry(name);
  // With O_NOFOLLOW, a link at source fails to open instead of being followed. fstat on the open
  // descriptor makes the size and mode describe the very file that is read.
  int fd = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    // errno is saved first, because close could overwrite it.
    int err = errno;
    if (fd >= 0) ::close(fd);
    // A file that vanished counts as success only when the caller allows it, and then no entry is
    // added.
    if (vanishedIsFine && err == ENOENT) return true;
    return fail(error, ArchiveErrorCode::Unreadable, "cannot read " + entry + ": " + std::strerror(err));
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  bool ok = openEntry(zip_, entry, st, true, error);
  // The piece buffer is allocated only when the entry opened; otherwise the loop never runs.
  std::vector<char> piece(ok ? kPieceSize : 0);
  while (ok) {
    ssize_t n = ::read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = fail(error, ArchiveErrorCode::Unreadable, "cannot read " + entry + ": " + std::strerror(errno));
    // End of file or a read error ends the loop. A failed write clears ok, so the next check stops
    // it.
    if (n <= 0) break;
    if (zipWriteInFileInZip(zip_, piece.data(), static_cast<unsigned>(n)) != ZIP_OK)
      ok = fail(error, ArchiveErrorCode::WriteFailed, "cannot write " + entry + " into the archive");
  }
  ::close(fd);
  // The entry is closed even after a failure, which frees the handle for the next entry. The close
  // error is reported only when nothing failed before, keeping the first message.
  if (zipCloseFileInZip(zip_) != ZIP_OK && ok)
    ok = fail(error, ArchiveErrorCode::WriteFailed, "cannot write " + entry + " into the archive");
  return ok;
}

bool ZipWriter::addFolder(const fs::path& source, std::string_view name, base::Error* error) {
  std::string entry(name);
  // A trailing "/" is what marks a zip entry as a folder. For example, "img" becomes "img/", and
  // an empty name becomes "/".
  if (entry.empty() || entry.back() != '/') entry += '/';
  struct stat st {};
  // lstat refuses a link to a folder, as well as anything that is not a folder.
  if (::lstat(source.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail(error, ArchiveErrorCode::Unreadable, "cannot read the folder " + entry);
  // The size is zeroed so that a folder entry is never opened as zip64.
  st.st_size = 0;
  if (!openEntry(zip_, entry, st, false, error)) return false;
  return zipCloseFileInZip(zip_) == ZIP_OK || fail(error, ArchiveErrorCode::WriteFailed, "cannot write " + entry);
}

bool ZipWriter::addContentsOfFolder(const fs::path& folder, std::string_view prefix,
                                    const std::function<bool(const fs::path&)>& excludes, base::Error* error) {
  std::error_code ec;
  // Iteration errors stop the loop through ec and are reported at the end.
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(folder);
    // symlink_status shows links as links, so they fail both the folder and the file test below
    // and are skipped. FIFOs, sockets and devices are skipped the same way.
    const fs::file_status status = it->symlink_status(ec);
    if (ec) {
      // An item that vanished between listing and stat is skipped rather than failing the whole
      // archive.
      if (ec == std::errc::no_such_file_or_directory) {
        ec.clear();
        continue;
      }
      break;
    }
    if (excludes && excludes(relative)) {
      // This keeps the iterator out of an excluded folder, so nothing below it is visited.
      if (fs::is_directory(status)) it.disable_recursion_pending();
      continue;
    }
    // generic_string uses "/" separators. For example, prefix "book/" and relative path
    // "img/a.png" give "book/img/a.png".
    const std::string name = std::string(prefix) + relative.generic_string();
    if (fs::is_directory(status)) {
      if (!addFolder(it->path(), name, error)) return false;
    } else if (fs::is_regular_file(status)) {
      if (!addFileIfPresent(it->path(), name, true, error)) return false;
    }
  }
  return !ec || fail(error, ArchiveErrorCode::Unreadable, "cannot read " + folder.filename().string() + ": " + ec.message());
}

bool ZipWriter::finish(base::Error* error) {
  int rc = zipClose(zip_, nullptr);
  // The handle is cleared even when closing failed, so the destructor never closes it a second
  // time.
  zip_ = nullptr;
  return rc == ZIP_OK || fail(error, ArchiveErrorCode::WriteFailed, "cannot finish the archive");
}

bool createZipArchiveOfFolder(const fs::path& folder, const fs::path& archive, base::Error* error) {
  auto writer = ZipWriter::create(archive, error);
  // On failure the writer's destructor closes the partial archive, and the file stays on disk.
  return writer && writer->addContentsOfFolder(folder, "", nullptr, error) && writer->finish(error);
}

}  // namespace archive
