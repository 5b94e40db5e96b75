/*
 * Builds bar items through factories that each set one kind of content plus the action, and
 * forwards a tap to that action. A custom view is owned by the item and answered first; otherwise
 * the view that shows the item is held weakly.
 */
#include "platform/ui/bar_button_item.h"

#include "platform/ui/view.h"

namespace ui {

std::shared_ptr<BarButtonItem> BarButtonItem::initWithBarButtonSystemItem(BarButtonSystemItem item, TargetAction action) {
  auto b = std::make_shared<BarButtonItem>();
  b->systemItem_ = item;
  b->action_ = std::move(action);
  return b;
}

std::shared_ptr<BarButtonItem> BarButtonItem::initWithTitle(std::string title, BarButtonItemStyle style, TargetAction action) {
  auto b = std::make_shared<BarButtonItem>();
  b->title_ = std::move(title);
  b->style_ = style;
  b->action_ = std::move(action);
  return b;
}

std::shared_ptr<BarButtonItem> BarButtonItem::initWithImage(std::shared_ptr<Image> image, BarButtonItemStyle style,
                                                            TargetAction action) {
  auto b = std::make_shared<BarButtonItem>();
  b->image_ = std::move(image);
  b->style_ = style;
  b->action_ = std::move(action);
  return b;
}

std::shared_ptr<BarButtonItem> BarButtonItem::initWithCustomView(std::shared_ptr<View> view) {
  auto b = std::make_shared<BarButtonItem>();
  b->customView_ = std::move(view);
  return b;
}

std::shared_ptr<BarButtonItem> BarButtonItem::flexibleSpaceItem() {
  return initWithBarButtonSystemItem(BarButtonSystemItem::FlexibleSpace);
}

std::shared_ptr<BarButtonItem> BarButtonItem::fixedSpaceItem(double width) {
  auto b = initWithBarButtonSystemItem(BarButtonSystemItem::FixedSpace);
  // A fixed space is a system space item whose width is then set; a flexible space keeps width 0.
  b->width_ = width;
  return b;
}

std::shared_ptr<View> BarButtonItem::view() const {
  if (customView_) return customView_;
  // Held weakly, so once the bar's view is gone this answers null.
  return view_.lock();
}

bool BarButtonItem::simulateTap() {
  // Spaces never send, even when enabled; the answer is whatever the action's send answers.
  if (!enabled_ || isSpace()) return false;
  return action_.send(shared_from_this());
}

}  // namespace ui
