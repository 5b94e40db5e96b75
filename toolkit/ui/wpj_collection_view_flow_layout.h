#pragma once
// The gallery's flow layout: every item frame lies on the device pixel grid.
#include "platform/ui/collection_view_layout.h"

class WPJCollectionViewFlowLayout : public ui::CollectionViewFlowLayout {
 public:
  std::string className() const override { return "WPJCollectionViewFlowLayout"; }
  std::vector<ui::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const ui::Rect& rect) const override;
};
