/*
 * Builds the gallery thumbnail and keeps its border in step with its state. Each selection or
 * highlight change goes to the base class first, so updateBorder reads the new state, and layout
 * stretches the picture over the cell's bounds.
 */
#include "toolkit/ui/wpj_image_collection_view_cell.h"

WPJImageCollectionViewCell::WPJImageCollectionViewCell(ui::Rect frame)
    : CollectionViewCell(frame), imageView_(std::make_shared<ui::ImageView>()) {
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);
  auto background = ui::View::initWithFrame({});
  background->setBackgroundColor(ui::Color::whiteColor());
  setBackgroundView(background);
  contentView()->addSubview(imageView_);
  // Sets the border for the starting state, since no setter has run yet.
  updateBorder();
}

void WPJImageCollectionViewCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  updateBorder();
}

void WPJImageCollectionViewCell::setHighlighted(bool highlighted) {
  CollectionViewCell::setHighlighted(highlighted);
  updateBorder();
}

void WPJImageCollectionViewCell::updateBorder() {
  if (isSelected() || isHighlighted()) setBorder(2, ui::Color::darkGrayColor());
  else setBorder(1, ui::Color::grayColor());
}

void WPJImageCollectionViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  imageView_->setFrame({{0, 0}, bounds().size});
}
