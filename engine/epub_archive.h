#pragma once
// An EPUB's ZIP archive, read with libzip, the reader libepub itself uses, after its directory has
// been found unambiguous (engine/zip_directory.h). Its entry table answers what the archive holds
// without inflating anything; whole entries are read for the checks made before libepub opens the
// book.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/book_budgets.h"
#include "engine/zip_directory.h"
#include "platform/base/value.h"

// libzip's archive handle (zip_t). Its header is left to the source file: minizip, which other
// modules use, has a header of the same name.
struct zip;

class EPUBArchive {
 public:
  // None when the file is no ZIP archive, or one that readers could read differently.
  static std::unique_ptr<EPUBArchive> open(const std::string& filePath);

  bool hasEntry(const std::string& name) const { return index_.contains(name); }
  // The inflated size an entry states; none when there is no such entry.
  std::optional<std::uint64_t> sizeOfEntry(const std::string& name) const;
  // The whole entry; none when missing, larger than kCHMMaxObjectLength, or unreadable (a deflate
  // stream or checksum that does not match what the directory states).
  std::optional<base::Data> readEntry(const std::string& name);
  const std::vector<CHMZipEntry>& entries() const { return entries_; }

 private:
  struct ZipCloser {
    void operator()(zip* archive) const;
  };
  EPUBArchive() = default;
  std::unique_ptr<zip, ZipCloser> zip_;
  std::vector<CHMZipEntry> entries_;
  std::unordered_map<std::string, std::uint64_t> index_;
};
