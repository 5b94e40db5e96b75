#pragma once
// chmlib trusts the sizes in a CHM's headers and allocates whatever they state: the directory chunk
// size before it reads a directory chunk, the LZX block size for every cached block. A hostile file
// states gigabytes. These checks refuse such books before chmlib allocates anything for them.
#include <cstdint>
#include <optional>
#include <string>

struct chmFile;

// The ITSF and ITSP headers, read from the file before chm_open.
bool CHMHeadersAreSane(const std::string& filePath);
// The uncompressed length of an open book's compressed space, from its LZX reset table (0 for a book
// without one, which stores nothing compressed); none when chmlib could not read it safely.
std::optional<std::uint64_t> CHMCompressedSpaceLength(chmFile* chm);
