#include "engine/chm_precheck.h"

#include <chm_lib.h>

#include <strings.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string_view>

#include "engine/chm_bytes.h"

namespace {

// Directory chunks and LZX blocks are 4 KiB and 32 KiB in practice.
constexpr std::uint64_t kMaxBlockLength = 1024 * 1024;
// Eight bytes per block: enough for books of gigabytes.
constexpr std::uint64_t kMaxResetTableLength = 8 * 1024 * 1024;

constexpr const char* kControlDataPath = "::DataSpace/Storage/MSCompressed/ControlData";
constexpr const char* kResetTablePath =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";

base::Data readAt(std::ifstream& in, std::uint64_t offset, size_t length) {
  base::Data bytes(length);
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
  bytes.resize(in ? length : static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

bool hasSignature(const base::Data& bytes, const char (&signature)[5]) {
  return bytes.size() >= 4 && std::equal(signature, signature + 4, bytes.begin());
}

// A variable-length integer of a directory entry: 7 bits a byte, high bit set on all but the last.
std::optional<std::uint64_t> readEncodedInteger(const base::Data& chunk, size_t& at, size_t end) {
  std::uint64_t value = 0;
  for (int i = 0; i < 9 && at < end; ++i) {
    std::uint8_t byte = chunk[at++];
    value = (value << 7) | (byte & 0x7F);
    if (!(byte & 0x80)) return value;
  }
  return std::nullopt;
}

struct DirectoryEntry {
  std::uint64_t section = 0, offset = 0, length = 0;
};

// Looks a name up in the directory listing chunks, as chmlib would (ignoring case).
std::optional<DirectoryEntry> findInDirectory(std::ifstream& in, std::uint64_t fileSize, std::uint64_t firstChunk,
                                              std::uint64_t chunkLength, std::uint64_t chunkCount,
                                              std::string_view wanted) {
  for (std::uint64_t i = 0; i < chunkCount; ++i) {
    std::uint64_t start = firstChunk + i * chunkLength;
    if (start >= fileSize) break;
    base::Data chunk = readAt(in, start, static_cast<size_t>(chunkLength));
    if (chunk.size() != chunkLength || !hasSignature(chunk, "PMGL")) continue;
    auto freeSpace = chm_uint32ByOffset(chunk, 4);
    if (!freeSpace || *freeSpace > chunkLength - 0x14) continue;
    size_t at = 0x14, end = static_cast<size_t>(chunkLength - *freeSpace);
    while (at < end) {
      auto nameLength = readEncodedInteger(chunk, at, end);
      if (!nameLength || *nameLength > end - at) break;
      std::string_view name(reinterpret_cast<const char*>(chunk.data() + at), static_cast<size_t>(*nameLength));
      at += static_cast<size_t>(*nameLength);
      DirectoryEntry entry;
      auto section = readEncodedInteger(chunk, at, end);
      auto offset = readEncodedInteger(chunk, at, end);
      auto length = readEncodedInteger(chunk, at, end);
      if (!section || !offset || !length) break;
      if (name.size() == wanted.size() && strncasecmp(name.data(), wanted.data(), name.size()) == 0)
        return DirectoryEntry{*section, *offset, *length};
    }
  }
  return std::nullopt;
}

}  // namespace

bool CHMHeadersAreSane(const std::string& filePath) {
  std::ifstream in(filePath, std::ios::binary);
  if (!in) return false;
  base::Data itsf = readAt(in, 0, 0x58);
  if (!hasSignature(itsf, "ITSF")) return false;
  auto directory = chm_uint32ByOffset(itsf, 0x48);
  auto directoryHigh = chm_uint32ByOffset(itsf, 0x4C);
  if (!directory || !directoryHigh || *directoryHigh != 0) return false;
  base::Data itsp = readAt(in, *directory, 0x2C);
  if (!hasSignature(itsp, "ITSP")) return false;
  auto itspLength = chm_uint32ByOffset(itsp, 8);
  auto blockLength = chm_uint32ByOffset(itsp, 0x10);
  auto blockCount = chm_uint32ByOffset(itsp, 0x28);
  if (!itspLength || !blockLength || !blockCount || *blockLength < 0x20 || *blockLength > kMaxBlockLength)
    return false;

  // chmlib reads the LZX control data while opening and, when that object is shorter than its
  // fixed part, cannot be read whole or states a window below 2 bytes, divides by half a window
  // size it never checked (or never read).
  in.seekg(0, std::ios::end);
  std::uint64_t fileSize = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
  auto control = findInDirectory(in, fileSize, *directory + *itspLength, *blockLength, *blockCount, kControlDataPath);
  if (!control) return true;
  auto version = chm_uint32ByOffset(itsf, 4);
  auto dataOffset = chm_uint32ByOffset(itsf, 0x58);
  auto dataOffsetHigh = chm_uint32ByOffset(itsf, 0x5C);
  auto directoryLength = chm_uint32ByOffset(itsf, 0x50);
  std::uint64_t content;
  if (version && *version >= 3 && dataOffset && dataOffsetHigh && *dataOffsetHigh == 0) content = *dataOffset;
  else if (directoryLength) content = *directory + *directoryLength;
  else return false;
  if (control->section != 0 || control->length < 0x18 || control->offset > fileSize || control->length > fileSize ||
      content + control->offset + control->length > fileSize)
    return false;
  // chmlib divides by half the window size and by the blocks per reset, and gives a window LZX
  // cannot use to a decoder it never creates. Version 2 counts in 32 KiB units, in 32 bits as chmlib does.
  base::Data fields = readAt(in, content + control->offset, 0x18);
  auto controlVersion = chm_uint32ByOffset(fields, 8);
  auto resetInterval = chm_uint32ByOffset(fields, 0xC);
  auto windowSize = chm_uint32ByOffset(fields, 0x10);
  auto windowsPerReset = chm_uint32ByOffset(fields, 0x14);
  if (!controlVersion || !resetInterval || !windowSize || !windowsPerReset) return false;
  std::uint32_t interval = static_cast<std::uint32_t>(*resetInterval);
  std::uint32_t window = static_cast<std::uint32_t>(*windowSize);
  if (*controlVersion == 2) interval *= 0x8000, window *= 0x8000;
  bool lzxWindow = window >= (1u << 15) && window <= (1u << 21) && (window & (window - 1)) == 0;
  if (!lzxWindow || interval == 0 || interval % (window / 2) != 0) return false;
  return interval / (window / 2) * static_cast<std::uint32_t>(*windowsPerReset) != 0;
}

std::optional<std::uint64_t> CHMCompressedSpaceLength(chmFile* chm) {
  chmUnitInfo info;
  if (chm_resolve_object(chm, kResetTablePath, &info) != CHM_RESOLVE_SUCCESS) return 0;
  if (info.length < 0x28 || info.length > kMaxResetTableLength) return std::nullopt;
  base::Data table(static_cast<size_t>(info.length));
  if (chm_retrieve_object(chm, &info, table.data(), 0, static_cast<LONGINT64>(table.size())) !=
      static_cast<LONGINT64>(table.size()))
    return std::nullopt;
  auto blockCount = chm_uint32ByOffset(table, 4);
  auto tableOffset = chm_uint32ByOffset(table, 0xC);
  auto u64 = [&](std::uint64_t offset) -> std::optional<std::uint64_t> {
    auto low = chm_uint32ByOffset(table, offset), high = chm_uint32ByOffset(table, offset + 4);
    if (!low || !high) return std::nullopt;
    return *high << 32 | *low;
  };
  auto uncompressedLength = u64(0x10), compressedLength = u64(0x18), blockLength = u64(0x20);
  // chmlib divides by the block length, and reads each compressed block into a buffer of the block
  // length plus 6144 bytes, taking the block's size from this table unchecked.
  if (!blockCount || !tableOffset || !uncompressedLength || !compressedLength || !blockLength || *blockLength == 0 ||
      *blockLength > kMaxBlockLength || *tableOffset + *blockCount * 8 > table.size() ||
      *uncompressedLength > *blockCount * *blockLength)
    return std::nullopt;
  const std::uint64_t maxCompressedBlock = *blockLength + 6144;
  std::uint64_t previous = 0;
  for (std::uint64_t i = 0; i <= *blockCount; ++i) {
    auto end = i < *blockCount ? u64(*tableOffset + i * 8) : compressedLength;
    if (!end || *end < previous || (i > 0 && *end - previous > maxCompressedBlock)) return std::nullopt;
    previous = *end;
  }
  return uncompressedLength;
}
