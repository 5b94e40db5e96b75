/*
 * Holds the base layout's lookup of one item's frame and the flow layout. The flow layout's
 * setters mark the layout invalid only when a value changes, and setValueForKey routes to them by
 * name. prepareLayout turns the view's width and item counts into one frame per item and a content
 * size. The rect and index-path queries then scan that stored list, so they reflect only the last
 * preparation.
 */
#include "platform/ui/collection_view_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/base/error.h"
#include "platform/ui/collection_view.h"

namespace ui {

std::optional<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForItemAtIndexPath(
    const base::IndexPath& path) const {
  // The base class has no list of its own, so it asks for everything inside a very large rectangle
  // and picks the match.
  for (const auto& attributes : layoutAttributesForElementsInRect(Rect::make(-1e9, -1e9, 2e9, 2e9))) {
    if (attributes.indexPath == path) return attributes;
  }
  return std::nullopt;
}

void CollectionViewLayout::invalidateLayout() {
  // Does nothing while no collection view shows this layout.
  if (auto view = collectionView()) view->invalidateLayout();
}

void CollectionViewFlowLayout::setItemSize(Size size) {
  if (setProperty(itemSize_, size, "itemSize")) invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumLineSpacing(double spacing) {
  if (setProperty(minimumLineSpacing_, spacing, "minimumLineSpacing")) invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing) {
  if (setProperty(minimumInteritemSpacing_, spacing, "minimumInteritemSpacing")) invalidateLayout();
}

void CollectionViewFlowLayout::setSectionInset(EdgeInsets insets) {
  if (setProperty(sectionInset_, insets, "sectionInset")) invalidateLayout();
}

void CollectionViewFlowLayout::setValueForKey(const std::string& key, const Value& value) {
  // Builds, rather than throws, the error, so each branch below throws it after its own type
  // check.
  auto wrongKind = [&] {
    return base::Exception("NSInvalidArgumentException", "The value for the key " + key + " is of the wrong kind.");
  };
  if (key == "itemSize" || key == "sectionInset") {
    if (key == "itemSize") {
      if (!std::holds_alternative<Size>(value)) throw wrongKind();
      setItemSize(std::get<Size>(value));
    } else {
      if (!std::holds_alternative<EdgeInsets>(value)) throw wrongKind();
      setSectionInset(std::get<EdgeInsets>(value));
    }
  } else if (key == "minimumLineSpacing" || key == "minimumInteritemSpacing") {
    // Both spacings take a plain double, so one check covers the pair.
    if (!std::holds_alternative<double>(value)) throw wrongKind();
    if (key == "minimumLineSpacing") setMinimumLineSpacing(std::get<double>(value));
    else setMinimumInteritemSpacing(std::get<double>(value));
  } else {
    // Any name other than the four properties lands here, with nothing changed.
    throw base::Exception("NSUnknownKeyException",
                          "[<" + className() + "> setValue:forUndefinedKey:]: this class is not key value coding-compliant for the key " +
                              key + ".");
  }
}

void CollectionViewFlowLayout::prepareLayout() {
  // Clearing first means a layout with no view is left empty with a zero content size.
  items_.clear();
  contentSize_ = {};
  auto view = collectionView();
  if (!view) return;
  double width = view->bounds().width();
  double y = 0;
  const EdgeInsets& inset = sectionInset_;
  double available = width - inset.left - inset.right;
  double step = itemSize_.width + minimumInteritemSpacing_;
  // Items per line; a hair of tolerance so that an exact fit counts.
  std::size_t perLine = step > 0 ? static_cast<std::size_t>(std::floor((available + minimumInteritemSpacing_) / step + 1e-9)) : 1;
  // A line narrower than one item still holds one, and a step of zero or less also gives one.
  perLine = std::max<std::size_t>(perLine, 1);
  // In the example, (320 − 5 × 50) / 4 = 17.5, which is above the minimum of 10, so the gaps widen
  // and the last item ends at the right inset.
  double spacing = perLine > 1 ? std::max(minimumInteritemSpacing_, (available - perLine * itemSize_.width) / (perLine - 1)) : 0;
  // Sections stack downwards, each starting where the previous one's bottom inset ended.
  for (std::size_t section = 0, sections = view->numberOfSections(); section < sections; ++section) {
    std::size_t count = view->numberOfItemsInSection(section);
    y += inset.top;
    for (std::size_t item = 0; item < count; ++item) {
      std::size_t line = item / perLine, column = item % perLine;
      // Column 2 in the example sits at 2 × (50 + 17.5) = 135. With one item per line it is
      // centred in the available width instead.
      double x = perLine == 1 ? inset.left + (available - itemSize_.width) / 2 : inset.left + column * (itemSize_.width + spacing);
      double top = y + line * (itemSize_.height + minimumLineSpacing_);
      items_.push_back({base::IndexPath{section, item}, Rect::make(x, top, itemSize_.width, itemSize_.height)});
    }
    // An empty section adds only its top and bottom insets. Skipping the lines here keeps (lines −
    // 1) from wrapping below zero.
    if (count > 0) {
      // Rounds up: 12 items at 5 per line take 3 lines, 3 × 50 + 2 × 10 = 170 high.
      std::size_t lines = (count + perLine - 1) / perLine;
      y += lines * itemSize_.height + (lines - 1) * minimumLineSpacing_;
    }
    y += inset.bottom;
  }
  // The content is exactly as wide as the view, so the layout never scrolls sideways.
  contentSize_ = {width, y};
}

std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(const Rect& rect) const {
  std::vector<CollectionViewLayoutAttributes> found;
  for (const auto& attributes : items_) {
    // Items come back in the order they were laid out: by section, then by item.
    if (attributes.frame.intersects(rect)) found.push_back(attributes);
  }
  return found;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    const base::IndexPath& path) const {
  // Looks up by path alone, with no rectangle, so any laid-out item is found even outside the
  // view.
  for (const auto& attributes : items_) {
    if (attributes.indexPath == path) return attributes;
  }
  return std::nullopt;
}

}  // namespace ui
