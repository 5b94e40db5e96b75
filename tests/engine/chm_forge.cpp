/*
 * Serialises a Book into a CHM image: a fixed 0x60-byte ITSF header, a 0x54-byte ITSP directory
 * header, the directory chunks each padded to chunkLength, then the raw content that entries point
 * into. Names' lengths, entry numbers and index children go through encodeInteger's
 * seven-bits-a-byte numbers. Callers fill content through store and describe chunks first, since
 * write only lays out the Book as it stands. plainBook assembles a one-chunk book and grows the
 * chunk until its entries fit; systemObject, controlData and resetTable build object payloads byte
 * for byte.
 */
#include "tests/engine/chm_forge.h"

#include <stdexcept>

namespace chm_forge {

namespace {

// Little-endian, low byte first; bits above the 32nd are dropped.
void put32(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void put64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A listing chunk has a 0x14-byte header (tag, free space, two fixed words, next chunk) and an
// index chunk an 8-byte one; the free-space word is what padding remains, e.g. 4096 - 0x14 - 100 =
// 3976 for a 100-byte body.
std::string chunkBytes(const Chunk& chunk, std::uint32_t length) {
  std::string body;
  if (chunk.index) {
    for (const auto& [name, child] : chunk.children) body += encodeInteger(name.size()) + name + encodeInteger(child);
  } else {
    for (const Entry& entry : chunk.entries)
      body += encodeInteger(entry.name.size()) + entry.name + encodeInteger(entry.space, entry.numberBytes) +
              encodeInteger(entry.start, entry.numberBytes) + encodeInteger(entry.length, entry.numberBytes);
  }
  std::string out = chunk.index ? "PMGI" : "PMGL";
  std::size_t header = chunk.index ? 8 : 0x14;
  // Throws rather than writing a chunk whose body runs past its declared length.
  if (header + body.size() > length) throw std::runtime_error("chunk overflows");
  put32(out, length - header - body.size());
  // next = -1 is written as 0xFFFFFFFF, ending the chain of listing chunks.
  if (!chunk.index) put32(out, 0), put32(out, 0xFFFFFFFF), put32(out, static_cast<std::uint32_t>(chunk.next));
  out += body;
  out.resize(length, '\0');
  return out;
}

}  // namespace

// Splits the value into 7-bit groups, most significant first: 300 = 2 × 128 + 44 gives 0x82 0x2C,
// and with minimumBytes 3 gives 0x80 0x82 0x2C; zero still yields one byte.
std::string encodeInteger(std::uint64_t value, size_t minimumBytes) {
  std::string groups;
  do {
    groups.insert(groups.begin(), static_cast<char>(value & 0x7F));
    value >>= 7;
  } while (value);
  while (groups.size() < minimumBytes) groups.insert(groups.begin(), '\0');
  for (size_t i = 0; i + 1 < groups.size(); ++i) groups[i] = static_cast<char>(groups[i] | 0x80);
  return groups;
}

std::string write(const Book& book) {
  const std::uint64_t directoryOffset = 0x60;
  // The directory starts right after the 0x60-byte file header and spans the 0x54-byte ITSP header
  // plus every chunk, so the content begins at directoryOffset + directoryLength.
  const std::uint64_t directoryLength = 0x54 + book.chunks.size() * book.chunkLength;
  std::string out = "ITSF";
  put32(out, 3), put32(out, 0x60), put32(out, 1), put32(out, 0), put32(out, 0x409);
  out.append(32, '\0');
  put64(out, 0), put64(out, 0), put64(out, directoryOffset), put64(out, directoryLength);
  put64(out, directoryOffset + directoryLength);

  out += "ITSP";
  put32(out, 1), put32(out, 0x54), put32(out, 0x0A), put32(out, book.chunkLength), put32(out, 2);
  // This word is 1 when there is no index chunk and 2 when indexRoot names one; -1 itself is
  // written as 0xFFFFFFFF.
  put32(out, book.indexRoot == -1 ? 1 : 2), put32(out, static_cast<std::uint32_t>(book.indexRoot));
  put32(out, static_cast<std::uint32_t>(book.indexHead)), put32(out, 0xFFFFFFFF), put32(out, book.unknown28);
  // chunkCount lets a test claim a count different from the chunks actually written.
  put32(out, book.chunkCount.value_or(static_cast<std::uint32_t>(book.chunks.size()))), put32(out, 0x409);
  out.append(16, '\0');
  put32(out, 0x54), put32(out, 0xFFFFFFFF), put32(out, 0xFFFFFFFF), put32(out, 0xFFFFFFFF);

  for (const Chunk& chunk : book.chunks) out += chunkBytes(chunk, book.chunkLength);
  return out + book.content;
}

Entry store(Book& book, std::string name, const std::string& bytes) {
  // Entries land in section 0, starting where the content ended before these bytes were appended.
  Entry entry{std::move(name), 0, book.content.size(), bytes.size()};
  book.content += bytes;
  return entry;
}

// A version word 3, then records of 16-bit little-endian code and length; strings carry their
// terminating zero, and the contents record is left out when no file is named.
std::string systemObject(const std::string& contentsFile, const std::string& title, const std::string& homePage) {
  std::string out;
  put32(out, 3);
  auto record = [&](std::uint16_t code, const std::string& data) {
    out.push_back(static_cast<char>(code & 0xFF)), out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(data.size() & 0xFF)), out.push_back(static_cast<char>(data.size() >> 8));
    out += data;
  };
  if (!contentsFile.empty()) record(0, contentsFile + std::string(1, '\0'));
  record(2, homePage + std::string(1, '\0'));
  record(3, title + std::string(1, '\0'));
  std::string lcid;
  put32(lcid, 0x409);
  record(4, lcid);
  return out;
}

Book plainBook(const std::vector<std::pair<std::string, std::string>>& objects, const std::string& contentsFile,
               const std::string& homePage) {
  Book book;
  Chunk listing;
  // Enumeration starts at the folder entry "/" and reads on while names stay under it.
  listing.entries.push_back({"/", 0, 0, 0});
  // Uses the named home page, else the first object's name; with neither, the home page stays
  // empty.
  std::string home = !homePage.empty() || objects.empty() ? homePage : objects.front().first;
  listing.entries.push_back(store(book, "/#SYSTEM", systemObject(contentsFile, "Forged", home)));
  for (const auto& [name, bytes] : objects) listing.entries.push_back(store(book, name, bytes));
  std::size_t needed = 0x14;
  // Allows 40 bytes per entry for the encoded name length and three numbers, doubling from 4096
  // until they fit: 200 entries with 10-character names need 0x14 + 200 × 50 = 10020, giving
  // 16384.
  for (const Entry& entry : listing.entries) needed += entry.name.size() + 40;
  while (book.chunkLength < needed) book.chunkLength *= 2;
  book.chunks.push_back(std::move(listing));
  return book;
}

std::string controlData(std::uint32_t resetInterval, std::uint32_t windowSize, std::uint32_t windowsPerReset) {
  std::string out;
  put32(out, 6);
  out += "LZXC";
  put32(out, 2), put32(out, resetInterval), put32(out, windowSize), put32(out, windowsPerReset), put32(out, 0);
  return out;
}

// The header is 0x28 bytes: four words (version 2, block count, entry size 8, header length), the
// two lengths and the 0x8000 block size, followed by one 64-bit start per block.
std::string resetTable(std::uint64_t uncompressedLength, std::uint64_t compressedLength,
                       const std::vector<std::uint64_t>& blockStarts) {
  std::string out;
  put32(out, 2), put32(out, blockStarts.size()), put32(out, 8), put32(out, 0x28);
  put64(out, uncompressedLength), put64(out, compressedLength), put64(out, 0x8000);
  for (std::uint64_t start : blockStarts) put64(out, start);
  return out;
}

}  // namespace chm_forge
