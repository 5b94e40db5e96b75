#pragma once
// Where a collection view's items go. A layout is asked to prepare itself for the collection view's
// size and data, then for the content size and the frames of the items in a rectangle. The flow
// layout puts equal-sized items in lines from the top, left to right, section by section.
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/index_path.h"
#include "platform/ui/geometry.h"
#include "platform/ui/model_object.h"

namespace ui {

class CollectionView;

struct CollectionViewLayoutAttributes {
  base::IndexPath indexPath;
  Rect frame;
  friend bool operator==(const CollectionViewLayoutAttributes&, const CollectionViewLayoutAttributes&) = default;
};

class CollectionViewLayout : public ModelObject {
 public:
  std::string className() const override { return "UICollectionViewLayout"; }

  // The collection view that shows this layout; none before one does.
  std::shared_ptr<CollectionView> collectionView() const { return collectionView_.lock(); }

  virtual void prepareLayout() {}
  virtual Size collectionViewContentSize() const { return {}; }
  virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) const {
    return {};
  }
  virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const base::IndexPath& path) const;
  // The collection view prepares the layout again at its next layout pass.
  void invalidateLayout();

 private:
  friend class CollectionView;
  std::weak_ptr<CollectionView> collectionView_;
};

class CollectionViewFlowLayout : public CollectionViewLayout {
 public:
  // What key-value coding sets: a length, a size or insets.
  using Value = std::variant<double, Size, EdgeInsets>;

  std::string className() const override { return "UICollectionViewFlowLayout"; }

  Size itemSize() const { return itemSize_; }
  void setItemSize(Size size);
  double minimumLineSpacing() const { return minimumLineSpacing_; }
  void setMinimumLineSpacing(double spacing);
  double minimumInteritemSpacing() const { return minimumInteritemSpacing_; }
  void setMinimumInteritemSpacing(double spacing);
  EdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(EdgeInsets insets);

  // Key-value coding of the four properties above by name ("itemSize", "minimumLineSpacing",
  // "minimumInteritemSpacing", "sectionInset"). Another key, or a value of another kind, is a
  // programming error: NSUnknownKeyException or NSInvalidArgumentException.
  void setValueForKey(const std::string& key, const Value& value);

  // Full lines spread their items over the width (at least the inter-item spacing apart); a line that
  // has room for one item only centres it.
  void prepareLayout() override;
  Size collectionViewContentSize() const override { return contentSize_; }
  std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) const override;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const base::IndexPath& path) const override;

 private:
  Size itemSize_{50, 50};
  double minimumLineSpacing_ = 10, minimumInteritemSpacing_ = 10;
  EdgeInsets sectionInset_;
  std::vector<CollectionViewLayoutAttributes> items_;
  Size contentSize_;
};

}  // namespace ui
