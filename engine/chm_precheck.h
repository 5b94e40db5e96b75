#pragma once
// chmlib trusts a CHM's headers and directory: it allocates the sizes they state, reads directory
// entries without bounds, follows listing and index chunks wherever they point (forever, when they
// point back), and divides by LZX control values it never checked. Before chm_open, the file is read
// here the way chmlib reads it (the same headers, the same directory look-up from the index root, the
// same listing chain, the same control data and reset table) and refused wherever chmlib would go
// wrong.
#include <cstdint>
#include <optional>
#include <string>

struct CHMPrecheck {
  std::uint64_t fileLength = 0;
  // The bytes chmlib can expand from the compressed space; 0 when it decompresses nothing.
  std::uint64_t compressedSpaceLength = 0;
};

// None when chmlib must not open the file.
std::optional<CHMPrecheck> CHMPrecheckFile(const std::string& filePath);
