#pragma once
// What both archive readers do when they write into a destination folder: files are created new
// (never through a link, never over an existing item), modes keep only the permission bits and give
// the owner read and write (no setuid, setgid or sticky bit), stored dates are applied, and the free
// space is checked before anything is written.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/base/error.h"

namespace archive::extraction {

// A stored mode made safe; none gives the usual default (0644 for files, 0755 for folders).
mode_t fileMode(std::optional<std::uint32_t> stored);
mode_t folderMode(std::optional<std::uint32_t> stored);

// Fails with TooLarge when `bytes` of contents in `items` files and folders would not fit on the file
// system that holds `folder`.
bool checkFreeSpace(const std::filesystem::path& folder, std::uint64_t bytes, std::uint64_t items, base::Error* error);

// A new file open for writing; -1 (with the error) when anything exists at the path already.
int createFile(const std::filesystem::path& path, base::Error* error);
bool writeToFile(int fd, const void* bytes, std::size_t size, const std::filesystem::path& path, base::Error* error);
// Applies the mode and the date, then closes the file (also on failure).
bool finishFile(int fd, mode_t mode, std::optional<std::int64_t> modificationTime, const std::filesystem::path& path,
                base::Error* error);

// The folders of an extraction: made as entries need them, given their stored mode and date once
// everything inside them is written (a date set earlier would change with every new child).
class Folders {
 public:
  explicit Folders(std::filesystem::path destination) : destination_(std::move(destination)) {}
  // Makes the folder at the relative path and its missing parents.
  bool make(const std::filesystem::path& relative, base::Error* error);
  void setAttributes(const std::filesystem::path& relative, mode_t mode, std::optional<std::int64_t> modificationTime);
  // Applies the remembered attributes, deepest folders first.
  bool finish(base::Error* error);

 private:
  struct Attributes {
    mode_t mode;
    std::optional<std::int64_t> modificationTime;
  };
  std::filesystem::path destination_;
  std::map<std::filesystem::path, Attributes> attributes_;
};

}  // namespace archive::extraction
