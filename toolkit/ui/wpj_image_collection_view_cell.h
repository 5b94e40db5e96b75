#pragma once
// A thumbnail of the gallery: the picture filling the cell (aspect fill, clipped) on white, with a thin
// grey border that turns thicker and darker while the cell is highlighted or selected.
#include <memory>

#include "platform/ui/collection_view_cell.h"
#include "platform/ui/image_view.h"

class WPJImageCollectionViewCell : public ui::CollectionViewCell {
 public:
  explicit WPJImageCollectionViewCell(ui::Rect frame = {});
  std::string className() const override { return "WPJImageCollectionViewCell"; }

  const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }

  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;
  void layoutSubviews() override;

 private:
  void updateBorder();
  std::shared_ptr<ui::ImageView> imageView_;
};
