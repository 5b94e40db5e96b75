/*
 * Maps a serialized file wrapper into memory and checks it in two passes before anything is
 * written. Parser turns the bytes into a tree of Object records. Interpreter turns folder
 * dictionaries into Nodes, reading each folder's attribute table and vetting every name and kind.
 * Both passes add to one item count kept by the wrapper, so the item limit covers dictionary
 * entries and attribute entries together. Writing walks the Node tree and copies each file's bytes
 * straight from the mapping, which lives until the wrapper is destroyed.
 */
#include "platform/archive/serialized_file_wrapper.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "platform/archive/archive_error.h"
#include "platform/archive/entry_names.h"
#include "platform/archive/extraction.h"

namespace fs = std::filesystem;

namespace archive {

namespace {

// A size word with this value means an aligned size follows: the real size, then a count of
// padding bytes to skip.
constexpr std::uint32_t kAlignedSizeMarker = 0x80000000u;
// The "." key holds a folder's attribute table; the ".." key at the root marks a wrapper of a
// single file, which is refused.
constexpr const char* kAttributesKey = ".";
constexpr const char* kNonFolderRootKey = "..";
constexpr const char* kPreferredNameKey = "__@PreferredName@__";
constexpr const char* kUTF8PreferredNameKey = "__@UTF8PreferredName@__";
// Bits of Attributes::flags as packed in attributes(); bit 1 holds the low bit of the leaf word.
constexpr std::uint32_t kFolderFlag = 1, kLinkFlag = 4;

// One record of the serialized stream. Data stays where it lies in the mapped bytes.
struct Object {
  // Tags 0, 1 and 3 of the stream map to Nil, Data and Dictionary; a Data record keeps only its
  // offset and length.
  enum class Type { Nil, Data, Dictionary } type = Type::Nil;
  std::size_t offset = 0, length = 0;
  struct Entry;
  std::vector<Entry> entries;  // a dictionary's keys and values, in their order
};
struct Object::Entry {
  std::string first;
  Object second;
};

struct Attributes {
  std::int64_t modificationTime;
  std::uint32_t mode, flags;
};

// Reads records from a range of the mapped bytes; every count and size is checked against what remains.
class Parser {
 public:
  // items points at a count shared by every parser of one wrapper, so attribute tables parsed
  // later count toward the same limit.
  Parser(const unsigned char* bytes, std::size_t begin, std::size_t end, std::size_t* items, base::Error* error)
      : bytes_(bytes), pos_(begin), end_(end), items_(items), error_(error) {}

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return end_ - pos_; }
  void skip(std::size_t n) { pos_ += n; }

  bool u32(std::uint32_t& value) {
    if (remaining() < 4) return corrupt("the data ends early");
    value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return true;
  }

  // A size, in its plain form or in the page-alignment form that skips padding before the bytes.
  bool size(std::size_t& value) {
    std::uint32_t n = 0;
    if (!u32(n)) return false;
    // For example, the marker followed by 10 and 4 skips four padding bytes and then needs ten
    // bytes left after them.
    if (n == kAlignedSizeMarker) {
      std::uint32_t pad = 0;
      if (!u32(n) || !u32(pad)) return false;
      if (pad > remaining()) return corrupt("padding runs past the end");
      pos_ += pad;
    }
    // Sizes of 0x80000000 or more are refused, so a marker can never be read as a size.
    if (n >= kAlignedSizeMarker || n > remaining()) return corrupt("a size runs past the end");
    value = n;
    return true;
  }

  bool bytes(std::string& text) {
    std::size_t n = 0;
    if (!size(n)) return false;
    text.assign(reinterpret_cast<const char*>(bytes_ + pos_), n);
    pos_ += n;
    return true;
  }

  // The count of a dictionary; each entry takes at least a size, a length and a tag.
  bool count(std::uint32_t& n) {
    if (!u32(n)) return false;
    // With 40 bytes left, a count of 6 asks for at least 48 and is refused before any vector is
    // sized by it.
    if (n >= kAlignedSizeMarker || static_cast<std::uint64_t>(n) * 8 > remaining()) return corrupt("a count runs past the end");
    *items_ += n;
    if (*items_ > SerializedFileWrapper::kMaximumItems) return tooLarge("it holds too many items");
    return true;
  }

  bool object(int depth, Object& out) {
    // Depth rises by one per nested dictionary, which bounds the recursion between object and
    // dictionary.
    if (depth > SerializedFileWrapper::kMaximumDepth) return tooLarge("its folders are nested too deep");
    std::uint32_t tag = 0;
    if (!u32(tag)) return false;
    switch (tag) {
      case 0: out.type = Object::Type::Nil; return true;
      case 1:
        out.type = Object::Type::Data;
        if (!size(out.length)) return false;
        out.offset = pos_;
        // size() has checked the length against what remains, so skipping the contents stays
        // inside the range.
        pos_ += out.length;
        return true;
      case 3: out.type = Object::Type::Dictionary; return dictionary(depth, out);
      default: return corrupt("it holds a record of an unknown kind");
    }
  }

  bool dictionary(int depth, Object& out) {
    std::uint32_t n = 0;
    if (!count(n)) return false;
    // Layout: all keys first, then one length word per value, then the values in the same order.
    std::vector<std::string> keys(n);
    std::vector<std::uint32_t> lengths(n);
    for (auto& key : keys)
      if (!bytes(key)) return false;
    for (auto& length : lengths)
      if (!u32(length)) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::size_t start = pos_;
      Object value;
      if (!object(depth + 1, value)) return false;
      // Each value must take exactly the bytes its length word declares.
      if (pos_ - start != lengths[i]) return corrupt("a record's length does not match its contents");
      if (value.type != Object::Type::Nil) out.entries.push_back({std::move(keys[i]), std::move(value)});  // nil: dropped
    }
    return true;
  }

  // The attribute table of a folder: a dictionary without a tag whose values are 16 bytes each.
  bool attributes(std::map<std::string, Attributes>& table) {
    std::uint32_t n = 0;
    if (!count(n)) return false;
    std::vector<std::string> keys(n);
    for (auto& key : keys)
      if (!bytes(key)) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t length = 0;
      if (!u32(length)) return false;
      // Every value is four words: time, mode, kind and leaf.
      if (length != 16) return corrupt("an attribute record has the wrong length");
    }
    for (const auto& key : keys) {
      std::uint32_t time = 0, mode = 0, kind = 0, leaf = 0;
      if (!u32(time) || !u32(mode) || !u32(kind) || !u32(leaf)) return false;
      // The time word is read as signed 32 bits; flags keep the kind's folder and link bits and
      // put the leaf word's low bit in bit 1.
      table[key] = {static_cast<std::int32_t>(time), mode, (kind & kFolderFlag) | (kind & kLinkFlag) | ((leaf & 1) << 1)};
    }
    // The table must fill its Data record exactly.
    return remaining() == 0 || corrupt("an attribute table has bytes left over");
  }

  bool corrupt(const std::string& reason) { return fail(error_, ArchiveErrorCode::Corrupt, "the backup is damaged: " + reason); }
  bool tooLarge(const std::string& reason) { return fail(error_, ArchiveErrorCode::TooLarge, "the backup is refused: " + reason); }

 private:
  const unsigned char* bytes_;
  std::size_t pos_, end_;
  std::size_t* items_;
  base::Error* error_;
};

// Pointers into the wrapper: the mapped bytes, its item count and its running total of file bytes.
struct Interpreter {
  const unsigned char* bytes;
  std::size_t* items;
  std::uint64_t* fileBytes;
  base::Error* error;

  bool folder(const Object& dictionary, bool isRoot, SerializedFileWrapper::Node& out) {
    std::map<std::string, Attributes> attributes;
    for (const auto& [key, value] : dictionary.entries) {
      // Attribute tables are read first so each child can look up its record by name; with several
      // "." keys, a later record replaces an earlier one of the same name.
      if (key != kAttributesKey) continue;
      if (value.type != Object::Type::Data)
        return fail(error, ArchiveErrorCode::Corrupt, "the backup is damaged: an attribute table is not data");
      Parser parser(bytes, value.offset, value.offset + value.length, items, error);
      if (!parser.attributes(attributes)) return false;
    }
    std::set<std::string> names;
    for (const auto& [key, value] : dictionary.entries) {
      if (key == kAttributesKey) continue;
      // The name records are skipped only in the root; in any other folder they are checked as
      // ordinary names.
      if (isRoot && (key == kPreferredNameKey || key == kUTF8PreferredNameKey)) continue;
      // A name repeated within one folder is refused, so no entry can overwrite another.
      if (!isSafeEntryComponent(key) || !names.insert(key).second)
        return fail(error, ArchiveErrorCode::UnsafeEntry, "the backup holds an unsafe name \"" + key + "\"");
      SerializedFileWrapper::Node child;
      child.name = key;
      const auto attribute = attributes.find(key);
      bool isFolder = value.type == Object::Type::Dictionary;
      // A child without an attribute record keeps no mode or date, and extraction then uses the
      // defaults.
      if (attribute != attributes.end()) {
        if (attribute->second.flags & kLinkFlag)
          return fail(error, ArchiveErrorCode::UnsafeEntry, "the backup holds a symbolic link \"" + key + "\"");
        // The recorded folder bit must match whether the value is a dictionary.
        if (((attribute->second.flags & kFolderFlag) != 0) != isFolder)
          return fail(error, ArchiveErrorCode::Corrupt, "the backup is damaged: \"" + key + "\" is not of its recorded kind");
        child.mode = attribute->second.mode;
        child.modificationTime = attribute->second.modificationTime;
      }
      if (isFolder) {
        if (!folder(value, false, child)) return false;
      } else {
        child.kind = SerializedFileWrapper::Node::Kind::File;
        // The offset and length point into the mapping; the length is also added to the file-byte
        // total used by the free-space check.
        child.offset = value.offset;
        child.length = value.length;
        *fileBytes += value.length;
      }
      out.children.push_back(std::move(child));
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<SerializedFileWrapper> SerializedFileWrapper::readFromFile(const fs::path& path, base::Error* error) {
  auto wrapper = std::unique_ptr<SerializedFileWrapper>(new SerializedFileWrapper);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // A zero-length file is refused before mmap, which cannot map zero bytes.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    if (fd >= 0) ::close(fd);
    fail(error, ArchiveErrorCode::Unreadable, "cannot read the backup");
    return nullptr;
  }
  // The mapping stays valid after the descriptor is closed; the destructor unmaps it.
  void* map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) {
    fail(error, ArchiveErrorCode::Unreadable, "cannot read the backup");
    return nullptr;
  }
  wrapper->bytes_ = static_cast<const unsigned char*>(map);
  wrapper->size_ = static_cast<std::size_t>(st.st_size);

  Parser parser(wrapper->bytes_, 0, wrapper->size_, &wrapper->items_, error);
  // An optional "rtfd" tag must be followed by version 0; without the tag the root record starts
  // at offset 0.
  if (wrapper->size_ >= 8 && std::memcmp(wrapper->bytes_, "rtfd", 4) == 0) {
    parser.skip(4);
    std::uint32_t version = 0;
    if (!parser.u32(version)) return nullptr;
    if (version != 0) {
      parser.corrupt("its version is unknown");
      return nullptr;
    }
  }
  Object root;
  if (!parser.object(0, root)) return nullptr;
  if (parser.remaining() != 0) {
    parser.corrupt("bytes follow its end");
    return nullptr;
  }
  if (root.type != Object::Type::Dictionary) {
    parser.corrupt("its root is not a folder");
    return nullptr;
  }
  std::optional<std::string> name8, nameUTF8;
  for (const auto& [key, value] : root.entries) {
    const bool isName = key == kUTF8PreferredNameKey || key == kPreferredNameKey;
    // A root holding ".." is a wrapped single file, which cannot be written into a folder.
    if (key == kNonFolderRootKey) {
      fail(error, ArchiveErrorCode::Corrupt, "the backup holds a single file, not a folder");
      return nullptr;
    }
    if (!isName) continue;
    if (value.type != Object::Type::Data) {
      parser.corrupt("its name is not data");
      return nullptr;
    }
    (key == kUTF8PreferredNameKey ? nameUTF8 : name8) =
        std::string(reinterpret_cast<const char*>(wrapper->bytes_ + value.offset), value.length);
  }
  // The UTF-8 name wins over the 8-bit one whatever their order; a name record found twice keeps
  // the last.
  wrapper->preferredFilename_ = nameUTF8 ? nameUTF8 : name8;
  if (wrapper->preferredFilename_ && !isSafeEntryComponent(*wrapper->preferredFilename_)) {
    fail(error, ArchiveErrorCode::UnsafeEntry, "the backup's name is not a file name");
    return nullptr;
  }
  Interpreter interpreter{wrapper->bytes_, &wrapper->items_, &wrapper->fileBytes_, error};
  if (!interpreter.folder(root, true, wrapper->root_)) return nullptr;
  ::madvise(map, wrapper->size_, MADV_SEQUENTIAL);
  return wrapper;
}

SerializedFileWrapper::~SerializedFileWrapper() {
  // bytes_ is set only after a successful mmap, so a wrapper that failed before that unmaps
  // nothing.
  if (bytes_) ::munmap(const_cast<unsigned char*>(bytes_), size_);
}

bool SerializedFileWrapper::writeContentsToFolder(const fs::path& destination, base::Error* error) const {
  // The item count used for block overhead is every dictionary and attribute entry the parser
  // counted.
  if (!extraction::checkFreeSpace(destination, fileBytes_, items_, error)) return false;
  return writeChildren(root_, destination, error);
}

bool SerializedFileWrapper::writeChildren(const Node& folder, const fs::path& path, base::Error* error) const {
  // Each folder level has its own Folders, rooted at that level's path.
  extraction::Folders folders(path);
  for (const Node& child : folder.children) {
    const fs::path target = path / child.name;
    if (child.kind == Node::Kind::Folder) {
      // The child folder's contents are written and finished before its own attributes are
      // remembered for this level's finish.
      if (!folders.make(child.name, error) || !writeChildren(child, target, error)) return false;
      folders.setAttributes(child.name, extraction::folderMode(child.mode), child.modificationTime);
      continue;
    }
    int fd = extraction::createFile(target, error);
    if (fd < 0) return false;
    // finishFile is not reached on this path, so the descriptor is closed here.
    if (!extraction::writeToFile(fd, bytes_ + child.offset, child.length, target, error)) {
      ::close(fd);
      return false;
    }
    if (!extraction::finishFile(fd, extraction::fileMode(child.mode), child.modificationTime, target, error)) return false;
  }
  // Applies the modes and dates of this level's folders once all of them are filled.
  return folders.finish(error);
}

}  // namespace archive
