#pragma once
// The state of one parse of a CHM contents file (a sitemap in HTML): start and end element events
// of "ul", "li" and "param" build the tree. Hostile files are expected: nesting is capped, the
// nearest real parent is kept per open list instead of being searched for, so any input is read in
// linear time.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/book_budgets.h"
#include "engine/chm_toc_item.h"

class CHMTOCBuilderContext {
 public:
  // Open lists deeper than this add no level; their entries join the deepest parent kept.
  static constexpr size_t kMaxDepth = 256;

  // Whether the book has an object at a path (engine/book_paths.h).
  using ObjectExists = std::function<bool(const std::string& path)>;
  explicit CHMTOCBuilderContext(ObjectExists objectExists) : objectExists_(std::move(objectExists)) {}

  void startElement(std::string_view name, const char* const* attributes);
  void endElement(std::string_view name);

  // The top-level entries collected.
  const CHMTOCItemList& toc() const { return toc_; }
  // More entries, or pages looked up, than kCHMMaxContentsItems: everything after them was ignored.
  bool overflowed() const { return items_ > kCHMMaxContentsItems || lookups_ > kCHMMaxContentsItems; }

 private:
  struct OpenList {
    std::shared_ptr<CHMTOCItem> parent;  // null: the placeholder for "no parent"
    std::ptrdiff_t nearestReal;          // index of the nearest entry at or below with a parent; -1: none
  };
  void commit();
  void takeParam(const char* const* attributes);

  ObjectExists objectExists_;
  CHMTOCItemList toc_;
  std::vector<OpenList> tocStack_;
  size_t listsBeyondCap_ = 0;
  size_t items_ = 0, lookups_ = 0;
  std::shared_ptr<CHMTOCItem> lastItem_;
  std::optional<std::string> name_, path_;
};

// Parses the contents file's bytes under the charset name with libxml2's HTML event parser; none
// for a file with more entries than kCHMMaxContentsItems.
std::optional<CHMTOCItemList> CHMParseTOC(const std::string& bytes, const std::string& charsetName,
                           CHMTOCBuilderContext::ObjectExists objectExists);
