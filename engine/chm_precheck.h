#pragma once
// chmlib trusts the sizes in a CHM's headers and allocates whatever they state: the directory chunk
// size before it reads a directory chunk, the LZX block size for every cached block. A hostile file
// states gigabytes. These checks refuse such books before chmlib allocates anything for them.
#include <string>

struct chmFile;

// The ITSF and ITSP headers, read from the file before chm_open.
bool CHMHeadersAreSane(const std::string& filePath);
// The LZX reset table of an open book (a book without one stores nothing compressed).
bool CHMCompressionIsSane(chmFile* chm);
