#pragma once
// A ZIP archive's directory read byte by byte, and refused wherever two readers could take the
// archive for different ones: more than one end record a reader could choose, central entries
// that their local headers contradict, names that repeat or hold a NUL, data that is encrypted or
// compressed other than stored or deflated. What passes reads the same to every reader.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CHMFileBytes;

struct CHMZipEntry {
  std::string name;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;  // inflated
};

// The entries in directory order; none when the archive is ambiguous, malformed, or has more
// entries than kCHMMaxArchiveEntries.
std::optional<std::vector<CHMZipEntry>> CHMReadUnambiguousZipDirectory(const CHMFileBytes& file);
