#pragma once
// One book file as its format holds it: the objects by name, the book's identity, title and home
// page, its contents tree and reading order, how its pages are encoded and prepared, and (CHM) the
// objects copied out a slice at a time for MHT pages. CHMContainer and EPUBContainer implement it;
// CHMDocument owns one and answers the rest of the system from it.
//
// A container is not safe for concurrent use: its owner serialises every call of a non-const member.
// Const members read only what the container settled while it opened and the rules of its format, and
// may be called on any thread.
#include <epub_shared.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chm_toc_item.h"
#include "engine/page_preparation.h"
#include "platform/base/string_encoding.h"
#include "platform/base/value.h"

enum CHMBookType : std::int64_t { CHMBookTypeCHM = 0, CHMBookTypeEPUB = 1 };

// The contents tree and reading order a book states itself.
struct CHMBookContents {
  // None: the book has no readable contents (and so no spine either).
  std::shared_ptr<CHMTOCItem> root;
  // None: the reading order is derived from the tree.
  std::optional<std::vector<std::string>> spine;
};

// An object read a slice at a time, each slice one container access.
struct CHMObjectSlices {
  std::uint64_t length = 0;
  // Reads up to `length` bytes at `offset` into the buffer; answers how many were read.
  std::function<std::uint64_t(std::uint64_t offset, unsigned char* buffer, std::uint64_t length)> readAt;
};

class CHMBookContainer {
 public:
  virtual ~CHMBookContainer() = default;

  virtual CHMBookType bookType() const = 0;

  // Objects by name: "/" and the name inside the book, decoded (engine/book_paths.h).
  virtual bool hasObjectNamed(const std::string& name) = 0;
  // None for a missing, empty or unreadable object, or one beyond its budget.
  virtual std::optional<base::Data> readObjectNamed(const std::string& name) = 0;
  // The first normal object, in the container's own order, whose name matches.
  virtual std::optional<std::string> firstObjectNamed(const std::function<bool(std::string_view name)>& matches) = 0;
  // The same object read in slices; none where the format copies no object out (EPUB).
  virtual std::optional<CHMObjectSlices> slicesOfObjectNamed(const std::string& name) { return std::nullopt; }

  // The name under which the container holds the object of a path: the path read back as a name
  // first, then as written (a stored page URL's path, decoded already, may hold "%").
  std::optional<std::string> nameOfObjectAtPath(std::string_view path);
  // The bytes of the object of a path, looked up the same way.
  std::optional<base::Data> readObjectAtPath(std::string_view path);
  // The key under which two names of one object compare equal (CHM names ignore ASCII case).
  virtual std::string keyForName(std::string_view name) const { return std::string(name); }

  virtual std::optional<std::string> uniqueID() = 0;
  // The title, with system strings decoded in the encoding.
  virtual std::optional<std::string> title(base::StringEncoding encoding) = 0;
  // The first string of the EPUB package metadata of a libepub type; none elsewhere.
  virtual std::optional<std::string> metadataWithType(epub_metadata type) { return std::nullopt; }
  // A CHM system string (a #WINDOWS entry's string, else the #SYSTEM record's); none elsewhere.
  virtual std::optional<std::string> stringWithOffset(std::uint64_t windowOffset, std::uint16_t systemCode,
                                                      base::StringEncoding encoding) {
    return std::nullopt;
  }

  // Built once, while the book opens; none refuses the book (a contents file beyond its budget).
  virtual std::optional<CHMBookContents> readContents() = 0;
  // The home page's path, given the reading order and the encoding of system strings.
  virtual std::optional<std::string> homePath(const std::optional<std::vector<std::string>>& spine,
                                              base::StringEncoding encoding) = 0;
  // The CHM contents file's path; none for an EPUB.
  virtual std::optional<std::string> tableOfContentsPath() { return std::nullopt; }
  // The encoding the contents file is parsed under.
  virtual base::StringEncoding tableOfContentsEncoding(base::StringEncoding user) {
    return user != base::kStringEncodingNone ? user : base::kUTF8StringEncoding;
  }

  // The encoding of the book's locale (CHM); none.
  virtual base::StringEncoding detectedTextEncoding() const { return base::kStringEncodingNone; }
  // The encoding a page is read in: `user` is the reader's choice (none: none); `page` reads the
  // page's bytes when a source of the encoding needs them (null when it has none).
  using PageBytes = std::function<const base::Data*()>;
  virtual base::StringEncoding encodingForPage(base::StringEncoding user, const PageBytes& page) const = 0;
  // The detector's guess at the encoding of an object's bytes; none where the format does not guess.
  virtual base::StringEncoding guessedEncoding(const base::Data& bytes) const { return base::kStringEncodingNone; }

  // What page preparation needs to know of the book.
  virtual CHMPageContext pageContext() const { return {}; }
  // The spine progresses right to left, and the book's language (EPUB).
  virtual bool isRTLMode() const { return false; }
  virtual std::optional<std::string> language() const { return std::nullopt; }

  // A page stored as MHT, unpacked before it is served (CHM).
  virtual bool isMHTPath(std::string_view path) const { return false; }
  // A file of an unpacked MHT page's parts folder.
  virtual bool isMHTPartPath(std::string_view path) const { return false; }
};
