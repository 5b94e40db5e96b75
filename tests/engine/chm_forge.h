#pragma once
// CHM files written byte by byte: headers, directory chunks (listing and index) and an uncompressed
// content section, so that tests can make the directories no compiler writes: chains that loop,
// entries that only chmlib's look-up finds, numbers in ten bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace chm_forge {

struct Entry {
  std::string name;
  std::uint64_t space = 0, start = 0, length = 0;
  size_t numberBytes = 1;  // each number written in at least this many bytes
};

struct Chunk {
  bool index = false;
  std::vector<Entry> entries;                                  // listing chunk
  std::vector<std::pair<std::string, std::uint64_t>> children;  // index chunk: first name, child chunk
  std::int32_t next = -1;
};

struct Book {
  std::vector<Chunk> chunks;
  std::int32_t indexRoot = -1, indexHead = 0;
  std::optional<std::uint32_t> chunkCount;  // the directory's count (offset 0x2C); all chunks by default
  std::uint32_t unknown28 = 0xFFFFFFFF;     // -1 in real books
  std::uint32_t chunkLength = 4096;
  std::string content;  // section 0: entries point into it
};

std::string write(const Book& book);

// A number as a directory entry holds it: 7 bits a byte, high bit on all but the last, padded in
// front with empty groups to `minimumBytes`.
std::string encodeInteger(std::uint64_t value, size_t minimumBytes = 1);

// Appends bytes to the content section and answers the entry that names them.
Entry store(Book& book, std::string name, const std::string& bytes);

// "/#SYSTEM" naming the contents file (when given), the title and the home page.
std::string systemObject(const std::string& contentsFile, const std::string& title, const std::string& homePage);

// A readable book of uncompressed objects in one listing chunk (large enough for all of them); its
// home page is the first object unless named.
Book plainBook(const std::vector<std::pair<std::string, std::string>>& objects, const std::string& contentsFile,
               const std::string& homePage = {});

// LZX control data (version 2: sizes in 32 KiB units), and a reset table of 32 KiB blocks that start
// at the given offsets of the compressed content.
std::string controlData(std::uint32_t resetInterval, std::uint32_t windowSize, std::uint32_t windowsPerReset);
std::string resetTable(std::uint64_t uncompressedLength, std::uint64_t compressedLength,
                       const std::vector<std::uint64_t>& blockStarts = {0});

}  // namespace chm_forge
