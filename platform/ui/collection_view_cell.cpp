/*
 * Gives each cell a content view that fills it, plus two optional background views it manages: a
 * plain one at the very back and a selected one just below the content view. The selected one is
 * shown only while the cell is selected or highlighted. Every set of the two states goes through
 * updateSelectedBackground, and layoutSubviews stretches all three views over the bounds.
 */
#include "platform/ui/collection_view_cell.h"

namespace ui {

// The content view starts with the cell's own size at the origin, so it already fills a cell made
// with a frame.
CollectionViewCell::CollectionViewCell(Rect frame) : View(frame), contentView_(View::initWithFrame({{0, 0}, frame.size})) {
  addSubview(contentView_);
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_ == view) return;
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  // Index 0 puts the background behind every other subview, including a selected background view
  // added earlier.
  if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
  didChange("backgroundView");
  setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (selectedBackgroundView_ == view) return;
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  // Going just below the content view keeps it above a plain background view at index 0, whichever
  // was set first.
  if (selectedBackgroundView_) insertSubviewBelowSubview(selectedBackgroundView_, contentView_);
  // Hides or shows the new view at once for the cell's current state, rather than waiting for the
  // next state change.
  updateSelectedBackground();
  didChange("selectedBackgroundView");
  setNeedsLayout();
}

void CollectionViewCell::setSelected(bool selected) {
  // The background is refreshed only when setProperty reports a change.
  if (setProperty(selected_, selected, "selected")) updateSelectedBackground();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
  if (setProperty(highlighted_, highlighted, "highlighted")) updateSelectedBackground();
}

void CollectionViewCell::updateSelectedBackground() {
  if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!selected_ && !highlighted_);
}

void CollectionViewCell::prepareForReuse() {
  // Clears both states so that a recycled cell shows no leftover selection or highlight.
  setSelected(false);
  setHighlighted(false);
}

void CollectionViewCell::layoutSubviews() {
  Rect whole{{0, 0}, bounds().size};
  for (const auto& view : {backgroundView_, selectedBackgroundView_, contentView_}) {
    if (view) view->setFrame(whole);
  }
}

}  // namespace ui
