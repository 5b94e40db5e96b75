#pragma once
// Sorted lists of row items kept by a comparator: where an item goes, and where this very item is.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// How an observed list of items changed.
enum class WPJListChange { Insertion, Removal, Replacement };

// The order of two items: negative, 0 or positive.
template <class Item>
using WPJSortComparator = std::function<int(const std::shared_ptr<Item>&, const std::shared_ptr<Item>&)>;

// A position that keeps the list sorted (after the items equal to the new one), by binary search.
template <class Item>
std::size_t wpj_insertionIndex(const std::vector<std::shared_ptr<Item>>& items, const std::shared_ptr<Item>& item,
                               const WPJSortComparator<Item>& compare) {
  auto at = std::upper_bound(items.begin(), items.end(), item,
                             [&](const std::shared_ptr<Item>& a, const std::shared_ptr<Item>& b) { return compare(a, b) < 0; });
  return static_cast<std::size_t>(at - items.begin());
}

// The position of this very item: among the items that compare equal to it (binary search), else
// anywhere (its sort key may have changed since it was added); none when the list does not hold it.
template <class Item>
std::optional<std::size_t> wpj_indexOfItem(const std::vector<std::shared_ptr<Item>>& items, const std::shared_ptr<Item>& item,
                                           const WPJSortComparator<Item>& compare) {
  if (!item) return std::nullopt;
  auto less = [&](const std::shared_ptr<Item>& a, const std::shared_ptr<Item>& b) { return compare(a, b) < 0; };
  auto [first, last] = std::equal_range(items.begin(), items.end(), item, less);
  auto found = std::find(first, last, item);
  if (found == last) found = std::find(items.begin(), items.end(), item);
  if (found == items.end()) return std::nullopt;
  return static_cast<std::size_t>(found - items.begin());
}
