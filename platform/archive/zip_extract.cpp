/*
 * Extracts a zip archive in two passes. minizip only steps through the central directory, while
 * each record is read directly from the file and vetted. Only when every entry passes and the
 * declared sizes fit the free space are files and folders written. Each entry's data is found
 * through its local header and copied or inflated in shared pieces, with its size and CRC checked
 * at the end. Folder modes and dates are applied last through Folders.
 */
#include "platform/archive/zip_extract.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/archive/archive_error.h"
#include "platform/archive/entry_names.h"
#include "platform/archive/extraction.h"
#include "platform/archive/piece_size.h"

namespace fs = std::filesystem;

namespace archive {

namespace {

// The high byte of the "version made by" field names the host; 3 means Unix, whose mode sits in
// the top 16 bits of the external attributes.
constexpr std::uint32_t kHostUnix = 3;
constexpr std::uint32_t kEncryptedFlag = 1;
// A 32-bit field holding this value means the real value is in the zip64 extra field.
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr std::uint32_t kCentralSignature = 0x02014b50, kLocalSignature = 0x04034b50;

struct Entry {
  std::string name;  // without a trailing "/"
  bool isFolder = false;
  std::optional<std::uint32_t> mode;
  std::optional<std::int64_t> modificationTime;
  std::uint32_t method = 0, flags = 0, crc = 0;
  std::uint64_t compressedSize = 0, uncompressedSize = 0, localHeaderOffset = 0;
};

// Holds the minizip handle and a separate descriptor on the same file; the descriptor serves every
// direct read.
struct Archive {
  unzFile zip = nullptr;
  int fd = -1;
  std::uint64_t size = 0;
  ~Archive() {
    if (zip) unzClose(zip);
    if (fd >= 0) ::close(fd);
  }
  bool read(std::uint64_t position, void* bytes, std::size_t count) const {
    // Refuses any range past the file's size, written so that position + count cannot overflow.
    if (position > size || count > size - position) return false;
    auto* next = static_cast<char*>(bytes);
    while (count > 0) {
      ssize_t n = ::pread(fd, next, count, static_cast<off_t>(position));
      if (n < 0 && errno == EINTR) continue;
      // A zero read means the file ended early, which fails like an error.
      if (n <= 0) return false;
      next += n;
      position += static_cast<std::uint64_t>(n);
      count -= static_cast<std::size_t>(n);
    }
    return true;
  }
};

std::uint64_t little(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return value;
}

std::int64_t dosTime(std::uint32_t date, std::uint32_t time) {
  std::tm local{};
  // DOS time stores seconds halved, so a field of 29 means 58; years count from 1980, hence the +
  // 80 for tm_year.
  local.tm_sec = static_cast<int>((time & 0x1F) * 2);
  local.tm_min = static_cast<int>((time >> 5) & 0x3F);
  local.tm_hour = static_cast<int>(time >> 11);
  local.tm_mday = static_cast<int>(date & 0x1F);
  local.tm_mon = static_cast<int>(((date >> 5) & 0x0F)) - 1;
  local.tm_year = static_cast<int>(date >> 9) + 80;
  // -1 lets mktime decide daylight saving; the fields are taken as local time.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// Reads the extra fields that matter here: zip64 sizes and offset (the fields the fixed header marks
// as 0xFFFFFFFF, in this order) and the "UT" modification time.
void readExtraFields(const unsigned char* extra, std::size_t size, Entry& entry) {
  for (std::size_t at = 0; at + 4 <= size;) {
    const std::uint64_t tag = little(extra + at, 2), length = little(extra + at + 2, 2);
    // A field that runs past the extra data ends the walk, keeping what was read so far.
    if (at + 4 + length > size) break;
    const unsigned char* field = extra + at + 4;
    if (tag == 0x0001) {
      std::size_t used = 0;
      for (std::uint64_t* value : {&entry.uncompressedSize, &entry.compressedSize, &entry.localHeaderOffset}) {
        // Only fields marked 0xFFFFFFFF consume 8 bytes, in order; if only the offset is marked,
        // the first 8 bytes are the offset.
        if (*value != kMax32 || used + 8 > length) continue;
        *value = little(field + used, 8);
        used += 8;
      }
    } else if (tag == 0x5455 && length >= 5 && (field[0] & 1)) {
      // Flag bit 0 says a modification time follows the flags byte, read here as a signed 32-bit
      // count of seconds.
      entry.modificationTime = static_cast<std::int32_t>(little(field + 1, 4));
    }
    at += 4 + length;
  }
}

// The central directory record at `position`, read as it stands: the zip64 fields of the platform's
// minizip are unusable on 64-bit systems, so minizip only walks the directory.
bool readCentralRecord(const Archive& archive, std::uint64_t position, Entry& entry) {
  unsigned char header[46];
  if (!archive.read(position, header, sizeof header) || little(header, 4) != kCentralSignature) return false;
  const std::uint32_t madeBy = static_cast<std::uint32_t>(little(header + 4, 2));
  entry.flags = static_cast<std::uint32_t>(little(header + 8, 2));
  entry.method = static_cast<std::uint32_t>(little(header + 10, 2));
  const auto time = static_cast<std::uint32_t>(little(header + 12, 2)), date = static_cast<std::uint32_t>(little(header + 14, 2));
  entry.crc = static_cast<std::uint32_t>(little(header + 16, 4));
  entry.compressedSize = little(header + 20, 4);
  entry.uncompressedSize = little(header + 24, 4);
  const std::size_t nameLength = little(header + 28, 2), extraLength = little(header + 30, 2);
  const auto attributes = static_cast<std::uint32_t>(little(header + 38, 4));
  entry.localHeaderOffset = little(header + 42, 4);
  // The name and the extra field follow the fixed header and are fetched in one read.
  std::string variable(nameLength + extraLength, '\0');
  if (!archive.read(position + sizeof header, variable.data(), variable.size())) return false;
  entry.name = variable.substr(0, nameLength);
  readExtraFields(reinterpret_cast<const unsigned char*>(variable.data()) + nameLength, extraLength, entry);
  // The DOS date and time are the fallback when no "UT" field gave a time.
  if (!entry.modificationTime) entry.modificationTime = dosTime(date, time);
  // A zero upper half carries no mode, so the entry keeps none.
  if ((madeBy >> 8) == kHostUnix && (attributes >> 16) != 0) entry.mode = attributes >> 16;
  // With a mode, its file type decides; otherwise the DOS folder attribute 0x10 does; a trailing
  // "/" marks a folder either way.
  entry.isFolder = (entry.mode ? S_ISDIR(*entry.mode) : (attributes & 0x10) != 0) ||
                   (!entry.name.empty() && entry.name.back() == '/');
  return true;
}

// Walks the central directory and vets every entry; nothing is written here.
bool vetEntries(const Archive& archive, std::vector<Entry>& entries, base::Error* error) {
  std::set<std::string> names;
  int rc = unzGoToFirstFile(archive.zip);
  for (; rc == UNZ_OK; rc = unzGoToNextFile(archive.zip)) {
    Entry entry;
    // The offset of minizip's current record is where the direct read begins.
    if (!readCentralRecord(archive, unzGetOffset64(archive.zip), entry))
      return fail(error, ArchiveErrorCode::Corrupt, "the archive's directory is damaged");
    const std::string shown = "\"" + entry.name + "\"";
    if (!isSafeEntryPath(entry.name))
      return fail(error, ArchiveErrorCode::UnsafeEntry, "the entry " + shown + " would be placed outside the library");
    // Type 0 means no Unix mode was recorded, so the entry is judged by its name and attributes
    // only.
    const std::uint32_t type = entry.mode ? *entry.mode & S_IFMT : 0;
    if (type == S_IFLNK) return fail(error, ArchiveErrorCode::UnsafeEntry, "the entry " + shown + " is a symbolic link");
    if (type != 0 && type != S_IFREG && type != S_IFDIR)
      return fail(error, ArchiveErrorCode::UnsafeEntry, "the entry " + shown + " is neither a file nor a folder");
    if (entry.flags & kEncryptedFlag) return fail(error, ArchiveErrorCode::Unsupported, "the entry " + shown + " is encrypted");
    if (entry.method != 0 && entry.method != Z_DEFLATED)
      return fail(error, ArchiveErrorCode::Unsupported, "the entry " + shown + " uses an unknown compression method");
    // isSafeEntryPath refused empty names, so back() is valid; stripping "/" makes a folder "a/"
    // and a file "a" the same name, which is refused as a repeat.
    if (entry.name.back() == '/') entry.name.pop_back();
    if (!names.insert(entry.name).second)
      return fail(error, ArchiveErrorCode::UnsafeEntry, "the entry " + shown + " is in the archive twice");
    // Keeps permission and special bits only; fileMode and folderMode drop the special bits later.
    if (entry.mode) *entry.mode &= 07777;
    entries.push_back(std::move(entry));
  }
  // The walk must stop at the end of the list; any other code means a damaged directory.
  return rc == UNZ_END_OF_LIST_OF_FILE || fail(error, ArchiveErrorCode::Corrupt, "the archive's directory is damaged");
}

// Where an entry's data starts: after its local header, whose signature must be in place.
std::optional<std::uint64_t> dataOffset(const Archive& archive, const Entry& entry) {
  unsigned char header[30];
  if (!archive.read(entry.localHeaderOffset, header, sizeof header) || little(header, 4) != kLocalSignature) return std::nullopt;
  // The local header has its own name and extra lengths, which can differ from the central
  // record's.
  return entry.localHeaderOffset + sizeof header + little(header + 26, 2) + little(header + 28, 2);
}

// The read and inflate pieces, made once for a whole extraction: fresh pieces for every entry cost
// a page fault for every page of them, more than the copying itself on a library of many books.
struct Pieces {
  std::unique_ptr<unsigned char[]> input{new unsigned char[kPieceSize]}, output{new unsigned char[kPieceSize]};
};

// Copies or inflates one entry's data from the archive file into `fd`, stopping at the declared size.
bool extractData(const Archive& archive, const Entry& entry, int fd, const fs::path& path, Pieces& pieces,
                 base::Error* error) {
  const std::string shown = "\"" + entry.name + "\"";
  const std::optional<std::uint64_t> start = dataOffset(archive, entry);
  // The compressed bytes must lie within the file before any of them is read.
  if (!start || *start > archive.size || entry.compressedSize > archive.size - *start)
    return fail(error, ArchiveErrorCode::Corrupt, "the archive is truncated at " + shown);
  const bool deflated = entry.method == Z_DEFLATED;
  z_stream stream{};
  // Negative window bits: zip entries carry raw deflate data without a zlib or gzip wrapper.
  if (deflated && inflateInit2(&stream, -MAX_WBITS) != Z_OK)
    return fail(error, ArchiveErrorCode::Corrupt, "cannot inflate " + shown);
  unsigned char *input = pieces.input.get(), *output = pieces.output.get();
  std::uint64_t position = *start, remaining = entry.compressedSize, written = 0;
  uLong crc = crc32(0, nullptr, 0);
  // Stored data has no end marker, so it counts as ended and only its size and CRC are checked.
  bool ended = !deflated, ok = true;
  auto emit = [&](const unsigned char* bytes, std::size_t size) {
    // Refuses output beyond the declared size as soon as it appears, so a small entry cannot
    // inflate without bound.
    if (size > entry.uncompressedSize - written)
      return fail(error, ArchiveErrorCode::Corrupt, "the entry " + shown + " inflates past its declared size");
    crc = crc32(crc, bytes, static_cast<uInt>(size));
    written += size;
    return extraction::writeToFile(fd, bytes, size, path, error);
  };
  // Stops on failure, when the compressed size is used up, or when deflate data has reached its
  // end marker even if compressed bytes remain.
  while (ok && remaining > 0 && !(deflated && ended)) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kPieceSize));
    ssize_t n = ::pread(archive.fd, input, want, static_cast<off_t>(position));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = fail(error, ArchiveErrorCode::Corrupt, "the archive is truncated at " + shown);
      break;
    }
    position += static_cast<std::uint64_t>(n);
    remaining -= static_cast<std::uint64_t>(n);
    if (!deflated) {
      ok = emit(input, static_cast<std::size_t>(n));
      continue;
    }
    stream.next_in = input;
    stream.avail_in = static_cast<uInt>(n);
    // Inflates until the input is used up and no output is left pending (a full output buffer may hide more).
    do {
      stream.next_out = output;
      stream.avail_out = static_cast<uInt>(kPieceSize);
      int rc = inflate(&stream, Z_NO_FLUSH);
      if (rc == Z_BUF_ERROR) break;  // nothing pending: more input is needed
      if (rc != Z_OK && rc != Z_STREAM_END) ok = fail(error, ArchiveErrorCode::Corrupt, "the data of " + shown + " is damaged");
      // After Z_STREAM_END both loops stop; any compressed bytes left are never read.
      ended = rc == Z_STREAM_END;
      if (ok) ok = emit(output, kPieceSize - stream.avail_out);
    } while (ok && !ended && (stream.avail_in > 0 || stream.avail_out == 0));
  }
  // The inflater is released on every path that initialised it.
  if (deflated) inflateEnd(&stream);
  if (!ok) return false;
  if (!ended) return fail(error, ArchiveErrorCode::Corrupt, "the data of " + shown + " is truncated");
  // For stored data this catches a compressed size that differs from the uncompressed one; for
  // both kinds the CRC must match the directory's.
  if (written != entry.uncompressedSize || crc != entry.crc)
    return fail(error, ArchiveErrorCode::Corrupt, "the data of " + shown + " fails its checksum");
  return true;
}

bool extractEntries(const Archive& archive, const std::vector<Entry>& entries, const fs::path& destination,
                    base::Error* error) {
  extraction::Folders folders(destination);
  Pieces pieces;
  for (const Entry& entry : entries) {
    const fs::path relative(entry.name);
    if (entry.isFolder) {
      if (!folders.make(relative, error)) return false;
      folders.setAttributes(relative, extraction::folderMode(entry.mode), entry.modificationTime);
      continue;
    }
    // Parents are made for each file, since an archive may list no folder entries or list them
    // after their files.
    if (relative.has_parent_path() && !folders.make(relative.parent_path(), error)) return false;
    const fs::path path = destination / relative;
    int fd = extraction::createFile(path, error);
    if (fd < 0) return false;
    // finishFile is not called on this path, so the descriptor is closed here.
    if (!extractData(archive, entry, fd, path, pieces, error)) {
      ::close(fd);
      return false;
    }
    if (!extraction::finishFile(fd, extraction::fileMode(entry.mode), entry.modificationTime, path, error)) return false;
  }
  return folders.finish(error);
}

}  // namespace

bool extractZipArchive(const fs::path& path, const fs::path& destination, base::Error* error) {
  Archive archive;
  struct stat st {};
  archive.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (archive.fd < 0 || ::fstat(archive.fd, &st) != 0 || !S_ISREG(st.st_mode))
    return fail(error, ArchiveErrorCode::Unreadable, "cannot read " + path.filename().string());
  archive.size = static_cast<std::uint64_t>(st.st_size);
  // minizip opens the path on its own; only its directory walk is used.
  archive.zip = unzOpen64(path.c_str());
  if (!archive.zip) return fail(error, ArchiveErrorCode::Unreadable, path.filename().string() + " is not a zip archive");

  std::vector<Entry> entries;
  if (!vetEntries(archive, entries, error)) return false;
  std::uint64_t declared = 0;
  for (const Entry& entry : entries) {
    if (entry.isFolder) continue;
    // A saturating sum: declared sizes that would pass UINT64_MAX stop at UINT64_MAX rather than
    // wrapping, and the free-space check then refuses them.
    declared = entry.uncompressedSize > UINT64_MAX - declared ? UINT64_MAX : declared + entry.uncompressedSize;
  }
  // Folders count as items too, since each takes at least a block.
  if (!extraction::checkFreeSpace(destination, declared, entries.size(), error)) return false;
  return extractEntries(archive, entries, destination, error);
}

}  // namespace archive
