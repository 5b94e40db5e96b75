#include "engine/chm_precheck.h"

#include <chm_lib.h>

#include <fstream>

#include "engine/chm_bytes.h"

namespace {

// Directory chunks and LZX blocks are 4 KiB and 32 KiB in practice.
constexpr std::uint64_t kMaxBlockLength = 1024 * 1024;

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
  auto blockLength = chm_uint32ByOffset(itsp, 0x10);
  return blockLength && *blockLength > 0 && *blockLength <= kMaxBlockLength;
}

bool CHMCompressionIsSane(chmFile* chm) {
  chmUnitInfo info;
  if (chm_resolve_object(chm, kResetTablePath, &info) != CHM_RESOLVE_SUCCESS) return true;
  base::Data table(0x28);
  if (info.length < table.size() ||
      chm_retrieve_object(chm, &info, table.data(), 0, static_cast<LONGINT64>(table.size())) !=
          static_cast<LONGINT64>(table.size()))
    return false;
  auto blockLength = chm_uint32ByOffset(table, 0x20);
  auto blockLengthHigh = chm_uint32ByOffset(table, 0x24);
  return blockLength && blockLengthHigh && *blockLengthHigh == 0 && *blockLength <= kMaxBlockLength;
}
