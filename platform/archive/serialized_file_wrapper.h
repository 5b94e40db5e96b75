#pragma once
// Reads the serialized form of a platform file wrapper: the flat, little-endian layout in which a
// folder is a dictionary of its children with an attribute table (".") of modes, dates and kinds,
// and the root also carries its preferred name. The bytes are mapped from a file, never read into
// memory as a whole; the tree records where each file's contents lie.
//
// The reader is made for extraction and refuses what cannot be extracted safely: a root that is not
// a folder, symbolic links, names that are not one safe component, records this layout never holds,
// sizes past the bytes that remain, and trees past the depth and item limits.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"

namespace archive {

class SerializedFileWrapper {
 public:
  static constexpr int kMaximumDepth = 256;
  static constexpr std::size_t kMaximumItems = 1'000'000;

  struct Node {
    enum class Kind { Folder, File };
    std::string name;  // the child's key in its folder; empty for the root
    Kind kind = Kind::Folder;
    std::optional<std::uint32_t> mode;
    std::optional<std::int64_t> modificationTime;
    std::uint64_t offset = 0, length = 0;  // a file's contents within the serialized bytes
    std::vector<Node> children;
  };

  // None, with the reason, when the file cannot be read or is not a valid serialized folder.
  static std::unique_ptr<SerializedFileWrapper> readFromFile(const std::filesystem::path& path,
                                                             base::Error* error = nullptr);
  ~SerializedFileWrapper();
  SerializedFileWrapper(const SerializedFileWrapper&) = delete;
  SerializedFileWrapper& operator=(const SerializedFileWrapper&) = delete;

  // The root's name (the UTF-8 record, else the older 8-bit one), when it has one.
  const std::optional<std::string>& preferredFilename() const { return preferredFilename_; }
  const Node& root() const { return root_; }

  // Writes the root folder's children into `destination`, an existing folder that should be empty,
  // after checking their total size against the free space; stored modes (made safe) and dates are
  // applied.
  bool writeContentsToFolder(const std::filesystem::path& destination, base::Error* error = nullptr) const;

 private:
  SerializedFileWrapper() = default;
  bool writeChildren(const Node& folder, const std::filesystem::path& path, base::Error* error) const;

  const unsigned char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::optional<std::string> preferredFilename_;
  Node root_;
  std::uint64_t fileBytes_ = 0;
  std::size_t items_ = 0;
};

}  // namespace archive
