#pragma once
// Archives made at test time: zip files with hand-set headers (hostile ones included), the serialized
// file-wrapper form of the older backups, gzip files, and a way to run the system's archive tools.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"

namespace archive_fixtures {

// One entry of a hand-built zip file. Sizes and checksum default to the truth about `data`; set
// them to make headers lie.
struct RawZipEntry {
  std::string name;
  std::string data;          // the bytes as stored (already deflated when `method` is 8)
  int method = 0;            // 0 stored, 8 deflated
  std::optional<std::uint64_t> declaredSize;  // uncompressed size in the headers
  std::optional<std::uint32_t> declaredCRC;
  std::uint32_t unixMode = 0100644;  // S_IFMT and permission bits, stored as a Unix host's attributes
  std::uint16_t flags = 0;
  bool zip64 = false;  // zip64 records for sizes and offset even where they would fit in 32 bits
  // Sizes and checksum in a data descriptor after the data; zeros in the local header.
  bool dataDescriptor = false;
  // A local header that says otherwise than the central directory.
  std::optional<std::string> localName;
  std::optional<std::uint64_t> localDeclaredSize;
};
RawZipEntry storedEntry(std::string name, std::string data, std::uint32_t unixMode = 0100644, std::uint16_t flags = 0);
// Deflated bytes with the size and checksum its headers declare.
RawZipEntry deflatedEntry(std::string name, std::string deflated, std::uint64_t declaredSize, std::uint32_t declaredCRC);
// The entries' local records, then a central directory and its end record for each list of entry
// indices (one listing every entry when there are no lists); zip64 records where sizes need them.
std::string rawZip(const std::vector<RawZipEntry>& entries, const std::vector<std::vector<std::size_t>>& directories = {});
void writeRawZip(const std::filesystem::path& path, const std::vector<RawZipEntry>& entries);
// A stored entry's truthful CRC of `data` (method 0), or of the inflated bytes passed in `plain`.
std::uint32_t crc32Of(const std::string& plain);
// Raw deflate of the bytes at the default level.
std::string deflateRaw(const std::string& plain);
// A raw deflate stream that inflates to `megabytes` MiB of zeros, built without compressing them.
std::string zeroBomb(std::uint64_t megabytes);
// An entry holding that stream, whose headers tell the truth about it.
RawZipEntry zeroBombEntry(std::string name, std::uint64_t megabytes);

// A tree for the serialized file-wrapper writer.
struct WrapperItem {
  enum class Kind { Folder, File, Link };
  std::string name;
  Kind kind = Kind::File;
  std::string contents;  // a file's bytes, a link's target
  std::uint32_t mode = 0644;
  std::uint32_t modificationTime = 0;
  std::vector<WrapperItem> children;
};
// The serialized form ("rtfd" header, then the root dictionary). Keys come in the order a folder
// holds them: its children, then ".", then the name records; a file root writes "..", the names,
// then ".". `pageSize` 0 never uses the page-alignment form.
std::string serializeFileWrapper(const WrapperItem& root, const std::optional<std::string>& rootName,
                                 std::size_t pageSize = 0);
// The tree of the folder on disk (files and folders, with their modes and dates).
WrapperItem wrapperItemFromFolder(const std::filesystem::path& folder);

using testing_support::readFile;
using testing_support::writeFile;
void writeGzip(const std::filesystem::path& path, const std::string& bytes);
// Bytes from a fixed-seed generator: incompressible, and the same in every run.
std::string randomBytes(std::size_t size, std::uint32_t seed);

// Runs a shell command; its standard output and exit status.
struct CommandResult {
  int status = -1;
  std::string output;
};
CommandResult runCommand(const std::string& command);
std::string shellQuoted(const std::string& text);

}  // namespace archive_fixtures
