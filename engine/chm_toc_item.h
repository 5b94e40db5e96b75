#pragma once
// One node of a book's contents tree.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CHMTOCItem;
using CHMTOCItemList = std::vector<std::shared_ptr<CHMTOCItem>>;

class CHMTOCItem {
 public:
  CHMTOCItem() = default;
  CHMTOCItem(std::optional<std::string> title, std::optional<std::string> path)
      : title_(std::move(title)), path_(std::move(path)) {}
  // Destroys deep trees without recursion.
  ~CHMTOCItem();
  CHMTOCItem(const CHMTOCItem&) = delete;
  CHMTOCItem& operator=(const CHMTOCItem&) = delete;

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  const std::optional<std::string>& path() const { return path_; }
  void setPath(std::optional<std::string> path) { path_ = std::move(path); }
  // None rather than an empty list.
  const std::optional<CHMTOCItemList>& children() const { return children_; }
  std::optional<CHMTOCItemList>& children() { return children_; }
  void setChildren(std::optional<CHMTOCItemList> children) { children_ = std::move(children); }
  void addChild(std::shared_ptr<CHMTOCItem> child);
  std::uint64_t level() const { return level_; }
  void setLevel(std::uint64_t level) { level_ = level; }
  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded) { expanded_ = expanded; }

  bool hasChildren() const { return children_ && !children_->empty(); }
  // The number of all descendants.
  std::uint64_t numberOfAllItems() const;
  // Visible descendants in display order: an item, then (when it is expanded) its own list.
  CHMTOCItemList expandedChildren() const;
  // All descendants in display order; marks every one of them expanded.
  CHMTOCItemList allExpandedChildren();
  // Marks every descendant collapsed and returns the direct children.
  CHMTOCItemList collapseChildren();

  CHMTOCItemList expandedChildren(bool includeNonExpanded) const;
  void addChildrenToList(CHMTOCItemList& list, bool includeNonExpanded) const;

 private:
  std::optional<std::string> title_, path_;
  std::optional<CHMTOCItemList> children_;
  std::uint64_t level_ = 0;
  bool expanded_ = false;
};
