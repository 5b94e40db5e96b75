/*
 * Builds ZIP archive bytes in memory, field by field, so each header value can be set apart from
 * the data it describes. prepare first turns each entry into its written bytes, size and CRC.
 * write then emits the local header, the data and an optional data descriptor. Meanwhile it keeps
 * a central record whose offset points at that local header, and writes the records afterwards in
 * as many directories as asked. zeros builds very large deflated entries by repeating one flushed
 * chunk, and EPUBParts supplies the files of a small EPUB for write.
 */
#include "tests/engine/zip_forge.h"

#include <zlib.h>

#include <stdexcept>

namespace zip_forge {

namespace {

// Little-endian, as ZIP fields are; only the low 16 bits of value are kept, and put32 keeps the
// low 32.
void put16(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void put32(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Raw deflate (no zlib header), as ZIP stores it.
class Deflater {
 public:
  // Window bits of -15 select raw deflate with a 32 KiB window; level 9 and memory level 9 are
  // zlib's largest settings. A failed init throws.
  Deflater() {
    if (deflateInit2(&stream_, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
  }
  ~Deflater() { deflateEnd(&stream_); }
  // Compresses input with the given flush mode and returns all output produced; stream state
  // carries over to the next call.
  std::string deflate(const std::string& input, int flush) {
    std::string out;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream_.avail_in = static_cast<uInt>(input.size());
    char buffer[65536];
    // Repeats while the buffer came back full, since more output may be pending, or while input is
    // left.
    do {
      stream_.next_out = reinterpret_cast<Bytef*>(buffer);
      stream_.avail_out = sizeof buffer;
      ::deflate(&stream_, flush);
      out.append(buffer, sizeof buffer - stream_.avail_out);
    } while (stream_.avail_out == 0 || stream_.avail_in > 0);
    return out;
  }

 private:
  z_stream stream_{};
};

std::uint32_t crcOf(const std::string& data) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// An entry as it goes into the archive: the bytes written, the uncompressed size and the CRC of
// the uncompressed content.
struct Prepared {
  std::string data;
  std::uint64_t size;
  std::uint32_t crc;
};

Prepared prepare(const Entry& entry) {
  // Stored entries are taken as they stand, with the caller's size and CRC.
  if (entry.stored) return {entry.data, entry.inflatedSize, entry.crc};
  // Method 8 is deflated; any other method number writes the content unchanged, still recording
  // its length and CRC.
  std::string data = entry.method == 8 ? Deflater().deflate(entry.data, Z_FINISH) : entry.data;
  return {data, entry.data.size(), crcOf(entry.data)};
}

}  // namespace

Entry zeros(std::string name, std::uint64_t size) {
  // Works in 1 MiB chunks: for example, a size of 3 MiB + 5 gives three repeated chunks and a
  // 5-byte tail.
  constexpr std::uint64_t kChunk = 1 << 20;
  const std::string chunk(kChunk, '\0');
  Deflater deflater;
  // After a full flush the compressor keeps no history, so the same input gives the same bytes
  // again and a stream of any length is one flushed chunk repeated.
  std::string flushed = deflater.deflate(chunk, Z_FULL_FLUSH);
  // A different second result would make the repeated stream wrong, so building stops.
  if (deflater.deflate(chunk, Z_FULL_FLUSH) != flushed) throw std::runtime_error("deflate is not repeatable");
  Entry entry;
  entry.name = std::move(name);
  entry.method = 8;
  // Marks data as already deflated, with inflatedSize and crc describing it.
  entry.stored = true;
  entry.inflatedSize = size;
  std::uint64_t chunks = size / kChunk;
  entry.data.reserve(static_cast<size_t>(chunks * flushed.size() + 1024));
  for (std::uint64_t i = 0; i < chunks; ++i) entry.data += flushed;
  // The tail is a separate stream ended with Z_FINISH. Full-flush blocks are not final, so the
  // whole reads as one stream whose last block is the tail's.
  entry.data += Deflater().deflate(std::string(static_cast<size_t>(size % kChunk), '\0'), Z_FINISH);
  uLong crc = 0, chunkCRC = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(kChunk));
  // The overall CRC is combined from the chunk CRC and lengths, without hashing all size bytes.
  for (std::uint64_t i = 0; i < chunks; ++i) crc = crc32_combine64(crc, chunkCRC, static_cast<z_off64_t>(kChunk));
  std::string rest(static_cast<size_t>(size % kChunk), '\0');
  crc = crc32_combine64(crc, crcOf(rest), static_cast<z_off64_t>(rest.size()));
  entry.crc = static_cast<std::uint32_t>(crc);
  return entry;
}

std::string write(const std::vector<Entry>& entries, const std::vector<std::vector<size_t>>& directories) {
  std::string out;
  std::vector<std::string> records;
  for (const Entry& entry : entries) {
    Prepared prepared = prepare(entry);
    // Flag bit 3 tells readers that the CRC and sizes follow the data.
    std::uint16_t flags = entry.dataDescriptor ? 8 : 0;
    std::string record;
    // Central record: versions 20, flags, method, zero time and date, CRC, sizes and name length.
    // Then come zero extra, comment, disk and attributes, and finally the offset of the local
    // header about to be written at out.size().
    put32(record, 0x02014b50);
    put16(record, 20), put16(record, 20), put16(record, flags), put16(record, entry.method), put32(record, 0);
    put32(record, prepared.crc), put32(record, prepared.data.size()), put32(record, prepared.size);
    put16(record, entry.name.size()), put16(record, 0), put16(record, 0), put16(record, 0), put16(record, 0);
    put32(record, 0), put32(record, out.size());
    // The record is held back until all local data has been written.
    records.push_back(record + entry.name);

    // The local header may carry a name, method or uncompressed size different from the central
    // record, so archives can contradict themselves.
    const std::string& localName = entry.localName.value_or(entry.name);
    put32(out, 0x04034b50);
    put16(out, 20), put16(out, flags), put16(out, entry.localMethod.value_or(entry.method)), put32(out, 0);
    // With a data descriptor, the local CRC and sizes are zero and the real values follow the
    // data.
    put32(out, entry.dataDescriptor ? 0 : prepared.crc);
    put32(out, entry.dataDescriptor ? 0 : prepared.data.size());
    put32(out, entry.dataDescriptor ? 0 : entry.localSize.value_or(static_cast<std::uint32_t>(prepared.size)));
    put16(out, localName.size()), put16(out, 0);
    out += localName + prepared.data;
    if (entry.dataDescriptor) {
      put32(out, 0x08074b50), put32(out, prepared.crc), put32(out, prepared.data.size()), put32(out, prepared.size);
    }
  }
  // Each list gets its own central directory and end record. Indices may repeat or skip entries,
  // and an index out of range throws from at.
  std::vector<std::vector<size_t>> lists = directories;
  if (lists.empty()) {
    lists.emplace_back();
    for (size_t i = 0; i < entries.size(); ++i) lists.back().push_back(i);
  }
  for (const auto& list : lists) {
    std::uint64_t start = out.size();
    for (size_t index : list) out += records.at(index);
    std::uint64_t size = out.size() - start;
    // End record: disk numbers 0, the entry count twice, the directory size and start offset, and
    // an empty comment.
    put32(out, 0x06054b50), put16(out, 0), put16(out, 0), put16(out, list.size()), put16(out, list.size());
    put32(out, size), put32(out, start), put16(out, 0);
  }
  return out;
}

std::string EPUBParts::package() const {
  return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
         "unique-identifier=\"BookId\">" + metadata + "<manifest>" + manifest + "</manifest><spine toc=\"ncx\">" + spine +
         "</spine></package>";
}

std::string EPUBParts::navigation() const {
  return "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"><navMap>" +
         navPoints + "</navMap></ncx>";
}

std::vector<Entry> EPUBParts::entries() const {
  // The mimetype entry comes first and uncompressed (method 0), as EPUB containers require.
  Entry mimetype{"mimetype", "application/epub+zip"};
  mimetype.method = 0;
  // Both pages get the same page markup.
  return {mimetype,
          {"META-INF/container.xml", container},
          {"OEBPS/content.opf", package()},
          {"OEBPS/toc.ncx", navigation()},
          {"OEBPS/one.xhtml", page},
          {"OEBPS/two.xhtml", page}};
}

}  // namespace zip_forge
