#include "platform/ui/view.h"

#include <algorithm>

namespace ui {

std::shared_ptr<View> View::initWithFrame(Rect frame) { return std::make_shared<View>(frame); }

View::View(Rect frame) : frame_(frame), bounds_{{0, 0}, frame.size} {}

void View::setFrame(Rect frame) {
  frame_ = frame;
  bounds_.size = frame.size;
}

void View::setBounds(Rect bounds) {
  bounds_ = bounds;
  frame_.size = bounds.size;
}

void View::addSubview(const std::shared_ptr<View>& view) {
  if (!view || view.get() == this) return;
  view->detachFromSuperview();
  subviews_.push_back(view);
  view->superview_ = weak_from_this();
}

void View::insertSubviewAboveSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
  if (!view || view.get() == this) return;
  view->detachFromSuperview();
  auto at = std::find(subviews_.begin(), subviews_.end(), sibling);
  subviews_.insert(at == subviews_.end() ? at : at + 1, view);
  view->superview_ = weak_from_this();
}

void View::removeFromSuperview() { detachFromSuperview(); }

void View::detachFromSuperview() {
  auto parent = superview_.lock();
  superview_.reset();
  if (!parent) return;
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; }),
                 siblings.end());
}

void View::setAlpha(double alpha) { alpha_ = std::clamp(alpha, 0.0, 1.0); }

}  // namespace ui
