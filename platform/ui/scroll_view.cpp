#include "platform/ui/scroll_view.h"

namespace ui {

std::shared_ptr<ScrollView> ScrollView::initWithFrame(Rect frame) { return std::make_shared<ScrollView>(frame); }

void ScrollView::scrollTo(Point offset) {
  Rect b = bounds();
  b.origin = offset;
  setBounds(b);
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  scrollTo(offset);
  if (animated) {
    if (auto d = delegate()) d->scrollViewDidEndScrollingAnimation(*this);
  }
}

void ScrollView::setZoomScale(double scale) {
  zoomScale_ = scale;
  if (auto d = delegate()) d->scrollViewDidZoom(*this);
}

void ScrollView::simulateDrag(Point to, bool decelerate, Point restingAt) {
  dragging_ = true;
  if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
  scrollTo(to);
  dragging_ = false;
  if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
  if (!decelerate) return;
  decelerating_ = true;
  scrollTo(restingAt);
  decelerating_ = false;
  if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

}  // namespace ui
