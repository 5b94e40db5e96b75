#include "engine/chm_precheck.h"

#include <strings.h>

#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "engine/book_budgets.h"
#include "engine/file_bytes.h"

namespace {

// chmlib reads this much of the ITSF header whatever its version, and this much of the ITSP header.
constexpr std::uint64_t kITSFLength = 0x60;
constexpr std::uint64_t kITSPLength = 0x54;
// Directory chunks and LZX blocks are 4 KiB and 32 KiB in practice.
constexpr std::uint64_t kMaxChunkLength = kCHMMiB;
constexpr std::uint64_t kMaxBlockLength = kCHMMiB;
// Eight bytes per block: enough for books of gigabytes.
constexpr std::uint64_t kMaxResetTableLength = 8 * kCHMMiB;
// chmlib's CHM_MAX_PATHLEN: longer names end chmlib's scan of a chunk.
constexpr std::uint64_t kMaxNameLength = 512;
// chmlib reads the control data into a buffer of this size and refuses the book when it is longer.
constexpr std::uint64_t kMaxControlDataLength = 256;
constexpr std::uint64_t kResetTableHeaderLength = 0x28;
constexpr std::uint64_t kControlDataMinLength = 0x18;
// chmlib reads each compressed block into a buffer of the block length and this much more.
constexpr std::uint64_t kCompressedBlockSlack = 6144;

constexpr const char* kResetTablePath =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";
constexpr const char* kContentPath = "::DataSpace/Storage/MSCompressed/Content";
constexpr const char* kControlDataPath = "::DataSpace/Storage/MSCompressed/ControlData";

bool hasSignature(const base::Data& bytes, std::string_view signature) {
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

std::uint64_t u32(const base::Data& bytes, std::uint64_t at) { return CHMLittleEndian(bytes, at, 4).value_or(0); }
std::uint64_t u64(const base::Data& bytes, std::uint64_t at) { return CHMLittleEndian(bytes, at, 8).value_or(0); }
std::int64_t i32(const base::Data& bytes, std::uint64_t at) { return static_cast<std::int32_t>(u32(bytes, at)); }

// A compressed integer as chmlib reads it, with no limit on its length: 7 bits a byte, high bit set
// on all but the last, accumulated in 64 bits. None when it runs past `end`.
std::optional<std::uint64_t> readEncodedInteger(const base::Data& chunk, size_t& at, size_t end) {
  std::uint64_t value = 0;
  while (at < end) {
    std::uint8_t byte = chunk[at++];
    if (byte < 0x80) return (value << 7) + byte;
    value = (value << 7) + (byte & 0x7F);
  }
  return std::nullopt;
}

struct ListingEntry {
  std::string name;
  std::uint64_t space = 0, start = 0, length = 0;
};

// A listing chunk (PMGL: entries and the next chunk of the chain) or an index chunk (PMGI: names
// and the chunk that holds the names from there on).
struct Chunk {
  bool listing = false;
  std::vector<ListingEntry> entries;
  std::vector<std::pair<std::string, std::uint64_t>> children;
  std::int64_t next = -1;
};

// chmlib walks a chunk's entries with no bound but the chunk's free space, and would read past the
// chunk for an entry that runs over its end. Every entry must lie wholly before the free space and
// have a name chmlib can hold (one that is not empty: its enumeration reads the byte before an empty
// name). Entries in spaces other than the file (0) and the compressed content (1) are refused too:
// chmlib reads them as compressed with tables it may never have read.
std::optional<Chunk> parseChunk(const base::Data& bytes) {
  Chunk chunk;
  chunk.listing = hasSignature(bytes, "PMGL");
  if (!chunk.listing && !hasSignature(bytes, "PMGI")) return std::nullopt;
  size_t header = chunk.listing ? 0x14 : 0x08;
  std::uint64_t freeSpace = u32(bytes, 4);
  if (freeSpace > bytes.size() - header) return std::nullopt;
  size_t at = header, end = bytes.size() - static_cast<size_t>(freeSpace);
  if (chunk.listing) chunk.next = i32(bytes, 0x10);
  while (at < end) {
    auto nameLength = readEncodedInteger(bytes, at, end);
    if (!nameLength || *nameLength == 0 || *nameLength > kMaxNameLength || *nameLength > end - at) return std::nullopt;
    std::string name(reinterpret_cast<const char*>(bytes.data() + at), static_cast<size_t>(*nameLength));
    at += static_cast<size_t>(*nameLength);
    if (name.find('\0') != std::string::npos) return std::nullopt;
    if (chunk.listing) {
      auto space = readEncodedInteger(bytes, at, end);
      auto start = readEncodedInteger(bytes, at, end);
      auto length = readEncodedInteger(bytes, at, end);
      if (!space || !start || !length || *space > 1) return std::nullopt;
      chunk.entries.push_back({std::move(name), *space, *start, *length});
    } else {
      auto child = readEncodedInteger(bytes, at, end);
      if (!child) return std::nullopt;
      chunk.children.emplace_back(std::move(name), *child);
    }
  }
  return chunk;
}

class Directory {
 public:
  Directory(const CHMFileBytes& file, std::uint64_t offset, std::uint64_t chunkLength, std::uint64_t chunkCount)
      : file_(file), offset_(offset), chunkLength_(chunkLength), chunkCount_(chunkCount) {}

  // The chunk at an index of the directory; none outside the directory or when it does not parse.
  const Chunk* chunk(std::int64_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= chunkCount_) return nullptr;
    if (auto found = chunks_.find(index); found != chunks_.end()) return &found->second;
    auto bytes = file_.read(offset_ + static_cast<std::uint64_t>(index) * chunkLength_, chunkLength_);
    auto parsed = bytes ? parseChunk(*bytes) : std::nullopt;
    if (!parsed) return nullptr;
    return &chunks_.emplace(index, std::move(*parsed)).first->second;
  }

  // chmlib's look-ups descend from the root through index chunks to one listing chunk. Every chunk
  // they can reach must parse, and no chunk may be reached twice (a child that is itself or an
  // ancestor would loop forever).
  bool indexTreeIsSound(std::int64_t root) {
    std::vector<std::int64_t> pending{root};
    std::set<std::int64_t> reached{root};
    while (!pending.empty()) {
      const Chunk* node = chunk(pending.back());
      pending.pop_back();
      if (!node) return false;
      for (const auto& [name, child] : node->children) {
        if (child >= chunkCount_ || !reached.insert(static_cast<std::int64_t>(child)).second) return false;
        pending.push_back(static_cast<std::int64_t>(child));
      }
    }
    return true;
  }

  // chmlib's enumerations follow the listing chain from its head until -1; it must stay inside the
  // directory, hold only listing chunks, and not come back to a chunk.
  bool listingChainIsSound(std::int64_t head) {
    std::set<std::int64_t> reached;
    for (std::int64_t index = head; index != -1;) {
      const Chunk* node = chunk(index);
      if (!node || !node->listing || !reached.insert(index).second) return false;
      index = node->next;
    }
    return true;
  }

  // chm_resolve_object: index chunks give the child of the last name not above the one wanted, and
  // the listing chunk reached holds it or not; names compare ignoring case.
  std::optional<ListingEntry> resolve(std::int64_t root, const char* wanted) {
    for (std::int64_t index = root; index != -1;) {
      const Chunk* node = chunk(index);
      if (!node) return std::nullopt;
      if (node->listing) {
        for (const auto& entry : node->entries)
          if (strcasecmp(entry.name.c_str(), wanted) == 0) return entry;
        return std::nullopt;
      }
      std::int64_t page = -1;
      for (const auto& [name, child] : node->children) {
        if (strcasecmp(name.c_str(), wanted) > 0) break;
        page = static_cast<std::int64_t>(child);
      }
      index = page;
    }
    return std::nullopt;
  }

 private:
  const CHMFileBytes& file_;
  std::uint64_t offset_, chunkLength_, chunkCount_;
  std::map<std::int64_t, Chunk> chunks_;
};

std::optional<base::Data> readInSpace0(const CHMFileBytes& file, std::uint64_t dataOffset, const ListingEntry& entry,
                                       std::uint64_t length) {
  if (entry.start > UINT64_MAX - dataOffset) return std::nullopt;
  return file.read(dataOffset + entry.start, length);
}

// The compressed space as chmlib sets it up in chm_open and decompresses it: the length it can
// expand (0 when chmlib leaves compression off); none when chmlib would divide by zero, write
// through the decoder it failed to create, or overrun its block buffers.
std::optional<std::uint64_t> compressedSpaceLength(const CHMFileBytes& file, std::uint64_t dataOffset,
                                                   Directory& directory, std::int64_t root) {
  auto resetTable = directory.resolve(root, kResetTablePath);
  auto content = directory.resolve(root, kContentPath);
  auto control = directory.resolve(root, kControlDataPath);
  if (!resetTable || !content || !control || resetTable->space == 1 || content->space == 1 || control->space == 1)
    return 0;
  if (resetTable->length < kResetTableHeaderLength) return 0;
  auto table = readInSpace0(file, dataOffset, *resetTable, kResetTableHeaderLength);
  if (!table || u32(*table, 0) != 2) return 0;

  // From here chmlib reads the control data and divides by its values whether it accepts them or
  // not, so data it cannot read whole is refused.
  if (control->length < kControlDataMinLength || control->length > kMaxControlDataLength) return std::nullopt;
  auto fields = readInSpace0(file, dataOffset, *control, control->length);
  if (!fields) return std::nullopt;
  // Version 2 counts in 32 KiB units, in 32 bits as chmlib does.
  auto resetInterval = static_cast<std::uint32_t>(u32(*fields, 0xC));
  auto windowSize = static_cast<std::uint32_t>(u32(*fields, 0x10));
  auto windowsPerReset = static_cast<std::uint32_t>(u32(*fields, 0x14));
  if (u32(*fields, 8) == 2) resetInterval *= 0x8000, windowSize *= 0x8000;
  if (windowSize / 2 == 0) return std::nullopt;
  bool accepted = resetInterval != 0 && resetInterval % (windowSize / 2) == 0 && u32(*fields, 4) == 0x43585A4C;
  if (!accepted) return 0;
  // chmlib takes block numbers modulo the blocks per reset, and gives a window LZX cannot use to a
  // decoder it never creates.
  bool lzxWindow = windowSize >= (1u << 15) && windowSize <= (1u << 21) && (windowSize & (windowSize - 1)) == 0;
  if (!lzxWindow || resetInterval / (windowSize / 2) * windowsPerReset == 0) return std::nullopt;

  if (resetTable->length > kMaxResetTableLength) return std::nullopt;
  table = readInSpace0(file, dataOffset, *resetTable, resetTable->length);
  if (!table) return std::nullopt;
  std::uint64_t blockCount = u32(*table, 4), tableOffset = u32(*table, 0xC);
  std::uint64_t uncompressedLength = u64(*table, 0x10), compressedLength = u64(*table, 0x18);
  std::uint64_t blockLength = u64(*table, 0x20);
  // chmlib divides by the block length, reads each compressed block into a buffer of the block
  // length plus its slack taking the block's size from this table unchecked, and copies a block out
  // of the decoder's window, which must hold whole blocks.
  if (blockLength == 0 || blockLength > kMaxBlockLength || windowSize % blockLength != 0 ||
      tableOffset + blockCount * 8 > table->size() || uncompressedLength > blockCount * blockLength ||
      uncompressedLength > kCHMMaxBookLength)
    return std::nullopt;
  std::uint64_t previous = 0;
  for (std::uint64_t i = 0; i <= blockCount; ++i) {
    std::uint64_t end = i < blockCount ? u64(*table, tableOffset + i * 8) : compressedLength;
    if (end < previous || (i > 0 && end - previous > blockLength + kCompressedBlockSlack)) return std::nullopt;
    previous = end;
  }
  return uncompressedLength;
}

}  // namespace

std::optional<CHMPrecheck> CHMPrecheckFile(const std::string& filePath) {
  auto file = CHMFileBytes::open(filePath);
  if (!file) return std::nullopt;
  auto itsf = file->read(0, kITSFLength);
  if (!itsf || !hasSignature(*itsf, "ITSF")) return std::nullopt;
  std::int64_t version = i32(*itsf, 4), headerLength = i32(*itsf, 8);
  if (!(version == 2 && headerLength >= 0x58) && !(version == 3 && headerLength >= 0x60)) return std::nullopt;
  std::uint64_t directoryOffset = u64(*itsf, 0x48), directoryLength = u64(*itsf, 0x50);
  if (directoryOffset > file->size() || directoryLength > file->size()) return std::nullopt;
  std::uint64_t dataOffset = version == 3 ? u64(*itsf, 0x58) : directoryOffset + directoryLength;
  if (dataOffset > file->size()) return std::nullopt;

  auto itsp = file->read(directoryOffset, kITSPLength);
  if (!itsp || !hasSignature(*itsp, "ITSP") || i32(*itsp, 4) != 1 || i32(*itsp, 8) != static_cast<std::int64_t>(kITSPLength))
    return std::nullopt;
  std::uint64_t chunkLength = u32(*itsp, 0x10), chunkCount = u32(*itsp, 0x2C);
  std::int64_t indexRoot = i32(*itsp, 0x1C), indexHead = i32(*itsp, 0x20);
  std::uint64_t chunksOffset = directoryOffset + kITSPLength;
  if (chunkLength < 0x20 || chunkLength > kMaxChunkLength || chunksOffset > file->size() ||
      chunkCount > (file->size() - chunksOffset) / chunkLength)
    return std::nullopt;
  // Without index chunks the root is the first listing chunk.
  std::int64_t root = indexRoot <= -1 ? indexHead : indexRoot;

  Directory directory(*file, chunksOffset, chunkLength, chunkCount);
  if (root == -1 || !directory.indexTreeIsSound(root) || !directory.listingChainIsSound(indexHead)) return std::nullopt;
  auto compressed = compressedSpaceLength(*file, dataOffset, directory, root);
  if (!compressed) return std::nullopt;
  return CHMPrecheck{file->size(), *compressed};
}
