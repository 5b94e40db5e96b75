/*
 * Takes the frames the standard flow layout computes and snaps origin and size to the pixel grid.
 * Example at scale 2: 10.3 becomes round(20.6) / 2 = 10.5; at scale 1 it becomes 10.
 */
#include "toolkit/ui/wpj_collection_view_flow_layout.h"

#include <cmath>

#include "platform/ui/screen.h"

std::vector<ui::CollectionViewLayoutAttributes> WPJCollectionViewFlowLayout::layoutAttributesForElementsInRect(
    const ui::Rect& rect) const {
  auto found = CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
  double scale = ui::Screen::mainScreen()->scale();
  auto onGrid = [scale](double v) { return scale != 1 ? std::round(scale * v) / scale : std::round(v); };
  for (auto& attributes : found) {
    ui::Rect& f = attributes.frame;
    f = ui::Rect::make(onGrid(f.origin.x), onGrid(f.origin.y), onGrid(f.size.width), onGrid(f.size.height));
  }
  return found;
}
