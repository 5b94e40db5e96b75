#pragma once
// An EPUB's ZIP archive read with minizip: the names and stated sizes of its entries, and whole
// entries. Used to look at a book before libepub touches it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/value.h"

// Entries that state a larger size are refused before anything is allocated.
inline constexpr std::uint64_t kCHMMaxObjectLength = 256ull * 1024 * 1024;

class EPUBArchive {
 public:
  // None when the file is not a ZIP archive minizip can list.
  static std::unique_ptr<EPUBArchive> open(const std::string& filePath);
  ~EPUBArchive();

  // The stated uncompressed size of an entry; none when there is no such entry.
  std::optional<std::uint64_t> sizeOfEntry(const std::string& name) const;
  // The whole entry; none when missing, too large, or unreadable.
  std::optional<base::Data> readEntry(const std::string& name);

 private:
  EPUBArchive() = default;
  void* zip_ = nullptr;
  std::map<std::string, std::uint64_t> sizes_;
};
