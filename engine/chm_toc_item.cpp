/*
 * Walks contents trees with explicit stacks instead of recursion, so a deeply nested book cannot
 * exhaust the call stack. The walks cover destruction, counting descendants, and listing
 * descendants in display order while setting or clearing their expanded flags.
 */
#include "engine/chm_toc_item.h"

#include <utility>

CHMTOCItem::~CHMTOCItem() {
  if (!children_) return;
  // Take the subtree apart level by level so that no destructor recurses.
  CHMTOCItemList pending = std::move(*children_);
  while (!pending.empty()) {
    std::shared_ptr<CHMTOCItem> item = std::move(pending.back());
    pending.pop_back();
    // Only an item this loop solely owns is taken apart; one still shared elsewhere keeps its
    // children for its other owners. When a dismantled item goes out of scope its children are
    // already gone, so its own destructor stops at the first test.
    if (item && item.use_count() == 1 && item->children_) {
      for (auto& child : *item->children_) pending.push_back(std::move(child));
      item->children_.reset();
    }
  }
}

void CHMTOCItem::addChild(std::shared_ptr<CHMTOCItem> child) {
  if (!children_) children_.emplace();
  children_->push_back(std::move(child));
}

std::uint64_t CHMTOCItem::numberOfAllItems() const {
  std::uint64_t count = 0;
  std::vector<const CHMTOCItem*> pending{this};
  while (!pending.empty()) {
    const CHMTOCItem* item = pending.back();
    pending.pop_back();
    if (!item->children_) continue;
    for (const auto& child : *item->children_) {
      ++count;
      pending.push_back(child.get());
    }
  }
  return count;
}

void CHMTOCItem::addChildrenToList(CHMTOCItemList& list, bool includeNonExpanded) const {
  // Depth-first in display order with an explicit stack of (list, next index).
  if (!children_) return;
  std::vector<std::pair<const CHMTOCItemList*, size_t>> stack{{&*children_, 0}};
  while (!stack.empty()) {
    auto& [items, index] = stack.back();
    if (index == items->size()) {
      stack.pop_back();
      continue;
    }
    // index is advanced before emplace_back, because emplace_back may reallocate the stack and
    // leave the items and index references dangling.
    const auto& item = (*items)[index++];
    list.push_back(item);
    if (item->expanded_ || includeNonExpanded) {
      item->expanded_ = true;
      if (item->children_) stack.emplace_back(&*item->children_, 0);
    }
  }
}

CHMTOCItemList CHMTOCItem::expandedChildren(bool includeNonExpanded) const {
  CHMTOCItemList list;
  addChildrenToList(list, includeNonExpanded);
  return list;
}

CHMTOCItemList CHMTOCItem::expandedChildren() const { return expandedChildren(false); }

CHMTOCItemList CHMTOCItem::allExpandedChildren() { return expandedChildren(true); }

CHMTOCItemList CHMTOCItem::collapseChildren() {
  // Expanding everything first lets one pass reach every descendant; with all of them collapsed,
  // the final list holds only the direct children.
  for (const auto& item : allExpandedChildren()) item->expanded_ = false;
  return expandedChildren();
}
