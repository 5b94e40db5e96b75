/*
 * Reads a ZIP archive's central directory and refuses the archive unless exactly one end record in
 * the file's tail passes the checks a reader would make. Each central entry is then parsed in
 * order, and ZIP64 extras replace any field that holds the marker. Every entry must be stored or
 * deflated, unencrypted, have a unique NUL-free name and agree with its local header. Inflated
 * sizes are summed against kCHMMaxBookLength along the way. The u16/u32/u64 helpers give 0
 * whenever CHMLittleEndian has no value.
 */
#include "engine/zip_directory.h"

#include <algorithm>
#include <unordered_set>

#include "engine/book_budgets.h"
#include "engine/file_bytes.h"

namespace {

constexpr std::uint64_t kEndRecordLength = 22;
constexpr std::uint64_t kZip64LocatorLength = 20;
constexpr std::uint64_t kZip64EndRecordLength = 56;
constexpr std::uint64_t kCentralHeaderLength = 46;
constexpr std::uint64_t kLocalHeaderLength = 30;
// How far from the end readers look for the end record: the longest comment, the record, and the
// ZIP64 locator in front of it.
constexpr std::uint64_t kEndSearchLength = 0xFFFF + kEndRecordLength + kZip64LocatorLength;
constexpr std::uint32_t kEncryptedFlag = 1u << 0;
constexpr std::uint32_t kDataDescriptorFlag = 1u << 3;
constexpr std::uint32_t kStrongEncryptionFlag = 1u << 6;
// A 32-bit field holding all ones means its real value is in the ZIP64 extra field.
constexpr std::uint64_t kZip64Marker = 0xFFFFFFFF;

bool hasSignature(const base::Data& bytes, std::uint64_t at, std::uint32_t signature) {
  // An empty optional compares unequal to the signature, so bytes that cannot be read never match.
  return CHMLittleEndian(bytes, at, 4) == signature;
}

std::uint64_t u16(const base::Data& bytes, std::uint64_t at) { return CHMLittleEndian(bytes, at, 2).value_or(0); }
std::uint64_t u32(const base::Data& bytes, std::uint64_t at) { return CHMLittleEndian(bytes, at, 4).value_or(0); }
std::uint64_t u64(const base::Data& bytes, std::uint64_t at) { return CHMLittleEndian(bytes, at, 8).value_or(0); }

struct CentralDirectory {
  std::uint64_t offset = 0, size = 0, entries = 0;
};

// An end record at `at` in the tail that a reader would accept: one disk, a directory that ends
// before the record, and a comment that fits in the file. A ZIP64 record found through its locator
// gives the directory instead.
std::optional<CentralDirectory> endRecordAt(const CHMFileBytes& file, const base::Data& tail, std::uint64_t tailOffset,
                                            std::uint64_t at) {
  std::uint64_t position = tailOffset + at;
  // Bytes 4–7 hold both disk numbers, which must be zero, and the entries on this disk must equal
  // the total. Only a single-disk archive passes.
  if (u32(tail, at + 4) != 0 || u16(tail, at + 8) != u16(tail, at + 10)) return std::nullopt;
  // The comment, whose length is at offset 20, must fit in the tail. A record 30 bytes before the
  // end with a 9-byte comment is refused (22 + 9 > 30).
  if (at + kEndRecordLength + u16(tail, at + 20) > tail.size()) return std::nullopt;
  // Offset 16 holds the directory's start, offset 12 its size and offset 10 its entry count.
  CentralDirectory directory{u32(tail, at + 16), u32(tail, at + 12), u16(tail, at + 10)};
  // A ZIP64 locator sits right before the end record. Its bytes 8–15 give the absolute file offset
  // of the ZIP64 end record.
  if (at >= kZip64LocatorLength && hasSignature(tail, at - kZip64LocatorLength, 0x07064b50)) {
    auto record = file.read(u64(tail, at - kZip64LocatorLength + 8), kZip64EndRecordLength);
    // The ZIP64 record must be on disk 0 and count the same entries on this disk as in total. Its
    // fields at 48, 40 and 32 then give the offset, size and entries.
    if (!record || !hasSignature(*record, 0, 0x06064b50) || u32(*record, 16) != 0 || u64(*record, 24) != u64(*record, 32))
      return std::nullopt;
    directory = {u64(*record, 48), u64(*record, 40), u64(*record, 32)};
    // The directory must then end before the ZIP64 record instead of the classic one.
    position = u64(tail, at - kZip64LocatorLength + 8);
  }
  // Written with a subtraction so a huge size cannot wrap. With a record at 150, offset 100 and
  // size 50 pass, but size 51 does not.
  if (directory.offset > position || directory.size > position - directory.offset) return std::nullopt;
  return directory;
}

// Values a ZIP64 extra field holds for those fields of a header that carry the marker, in order.
bool applyZip64Extra(const base::Data& extra, std::initializer_list<std::uint64_t*> fields) {
  // Walks the tag-and-length blocks of the extra field. The first block tagged 0x0001 is the ZIP64
  // one.
  for (std::uint64_t at = 0; at + 4 <= extra.size(); at += 4 + u16(extra, at + 2)) {
    if (u16(extra, at) != 0x0001) continue;
    std::uint64_t value = at + 4, end = at + 4 + u16(extra, at + 2);
    for (std::uint64_t* field : fields) {
      // Only marked fields take a value. With size unmarked and compressed size marked, the first
      // 8 bytes go to the compressed size.
      if (*field != kZip64Marker) continue;
      // A block too short for the marked fields fails the whole entry.
      if (value + 8 > end || value + 8 > extra.size()) return false;
      *field = u64(extra, value);
      value += 8;
    }
    return true;
  }
  // Without a ZIP64 block, any field still holding the marker cannot be resolved, so the entry
  // fails.
  return std::none_of(fields.begin(), fields.end(), [](std::uint64_t* field) { return *field == kZip64Marker; });
}

// No bounds are checked here; the range must lie within bytes.
base::Data slice(const base::Data& bytes, std::uint64_t at, std::uint64_t length) {
  return base::Data(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
}

// The entry's local header agrees with its central record; its data lies before the directory.
bool localHeaderAgrees(const CHMFileBytes& file, const CHMZipEntry& entry, std::uint64_t localOffset,
                       std::uint32_t centralFlags, std::uint64_t directoryOffset) {
  auto header = file.read(localOffset, kLocalHeaderLength);
  if (!header || !hasSignature(*header, 0, 0x04034b50)) return false;
  std::uint64_t nameLength = u16(*header, 26), extraLength = u16(*header, 28);
  auto rest = file.read(localOffset + kLocalHeaderLength, nameLength + extraLength);
  // The local name must equal the central name byte for byte.
  if (!rest || std::string(rest->begin(), rest->begin() + static_cast<std::ptrdiff_t>(nameLength)) != entry.name)
    return false;
  auto flags = static_cast<std::uint32_t>(u16(*header, 6));
  // The method and both encryption bits must match; the other flag bits may differ.
  if (u16(*header, 8) != entry.method || ((flags ^ centralFlags) & (kEncryptedFlag | kStrongEncryptionFlag)) != 0)
    return false;
  std::uint64_t crc = u32(*header, 14), compressed = u32(*header, 18), size = u32(*header, 22);
  // Local ZIP64 values come in the order size, then compressed size.
  if (!applyZip64Extra(slice(*rest, nameLength, extraLength), {&size, &compressed})) return false;
  // A data descriptor after the data carries the values; the local header then holds zeros.
  bool deferred = (flags & kDataDescriptorFlag) && crc == 0 && compressed == 0 && size == 0;
  // Otherwise the CRC and both sizes must equal the central values exactly.
  if (!deferred && (crc != entry.crc || compressed != entry.compressedSize || size != entry.size)) return false;
  std::uint64_t dataStart = localOffset + kLocalHeaderLength + nameLength + extraLength;
  // The data, from its start through its compressed size, must end at or before the directory
  // offset. The check is written so that it cannot overflow.
  return dataStart <= directoryOffset && entry.compressedSize <= directoryOffset - dataStart;
}

}  // namespace

std::optional<std::vector<CHMZipEntry>> CHMReadUnambiguousZipDirectory(const CHMFileBytes& file) {
  // A file shorter than one end record cannot hold one.
  if (file.size() < kEndRecordLength) return std::nullopt;
  std::uint64_t tailLength = std::min(file.size(), kEndSearchLength);
  std::uint64_t tailOffset = file.size() - tailLength;
  auto tail = file.read(tailOffset, tailLength);
  if (!tail) return std::nullopt;
  std::optional<CentralDirectory> directory;
  int endRecords = 0;
  // Every offset in the tail is tried, so a second acceptable end record, even one inside a
  // comment, makes the archive ambiguous.
  for (std::uint64_t at = 0; at + kEndRecordLength <= tail->size(); ++at) {
    if (!hasSignature(*tail, at, 0x06054b50)) continue;
    if (auto found = endRecordAt(file, *tail, tailOffset, at)) {
      directory = found;
      ++endRecords;
    }
  }
  // Short-circuiting means directory is dereferenced only when exactly one record was found.
  if (endRecords != 1 || directory->entries > kCHMMaxArchiveEntries) return std::nullopt;
  auto central = file.read(directory->offset, directory->size);
  if (!central) return std::nullopt;

  std::vector<CHMZipEntry> entries;
  std::unordered_set<std::string> names;
  std::uint64_t at = 0, inflated = 0;
  for (std::uint64_t i = 0; i < directory->entries; ++i) {
    // Each header must fit and carry the central signature. Its 46 fixed bytes are followed by the
    // name, extra field and comment.
    if (at + kCentralHeaderLength > central->size() || !hasSignature(*central, at, 0x02014b50)) return std::nullopt;
    std::uint64_t nameLength = u16(*central, at + 28), extraLength = u16(*central, at + 30);
    std::uint64_t commentLength = u16(*central, at + 32);
    std::uint64_t next = at + kCentralHeaderLength + nameLength + extraLength + commentLength;
    if (next > central->size()) return std::nullopt;
    CHMZipEntry entry;
    auto flags = static_cast<std::uint32_t>(u16(*central, at + 8));
    entry.method = static_cast<std::uint16_t>(u16(*central, at + 10));
    entry.crc = static_cast<std::uint32_t>(u32(*central, at + 16));
    entry.compressedSize = u32(*central, at + 20);
    entry.size = u32(*central, at + 24);
    // Offset 42 holds the local header's offset; ZIP64 may replace it below.
    std::uint64_t localOffset = u32(*central, at + 42);
    entry.name.assign(reinterpret_cast<const char*>(central->data() + at + kCentralHeaderLength), nameLength);
    base::Data extra = slice(*central, at + kCentralHeaderLength + nameLength, extraLength);
    // In the central header, ZIP64 values come in the order size, compressed size, then local
    // offset.
    if (!applyZip64Extra(extra, {&entry.size, &entry.compressedSize, &localOffset})) return std::nullopt;
    bool plainMethod = entry.method == 0 || entry.method == 8;
    // insert answers false for a repeated name, which refuses the archive.
    if (!plainMethod || (flags & (kEncryptedFlag | kStrongEncryptionFlag)) || entry.name.find('\0') != std::string::npos ||
        !names.insert(entry.name).second)
      return std::nullopt;
    if (!localHeaderAgrees(file, entry, localOffset, flags, directory->offset)) return std::nullopt;
    // Each size is capped at one past the limit before it is added, so the sum cannot overflow. An
    // entry claiming 2^64−1 adds kCHMMaxBookLength + 1 and fails the check at once.
    inflated += std::min(entry.size, kCHMMaxBookLength + 1);
    if (inflated > kCHMMaxBookLength) return std::nullopt;
    entries.push_back(std::move(entry));
    at = next;
  }
  return entries;
}
