#pragma once
// A view whose bounds origin is the scrolled place in its content. Tests drive the user's side
// (dragging, deceleration) through the simulate... calls, which tell the delegate as the platform does.
#include <memory>

#include "platform/ui/view.h"

namespace ui {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
  virtual void scrollViewDidZoom(ScrollView&) {}
};

class ScrollView : public View {
 public:
  static std::shared_ptr<ScrollView> initWithFrame(Rect frame);
  explicit ScrollView(Rect frame = {}) : View(frame) {}

  // The content offset is the bounds origin. Setting it tells the delegate of a scroll (an animated
  // set also ends with scrollViewDidEndScrollingAnimation); setting the bounds tells it nothing.
  Point contentOffset() const { return bounds().origin; }
  virtual void setContentOffset(Point offset, bool animated = false);

  Size contentSize() const { return contentSize_; }
  virtual void setContentSize(Size size) { contentSize_ = size; }
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(EdgeInsets insets) { contentInset_ = insets; }

  double zoomScale() const { return zoomScale_; }
  void setZoomScale(double scale);

  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }

  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // The user's gestures, for tests: a drag from the current place to `to`, optionally followed by a
  // deceleration that comes to rest at `restingAt`.
  void simulateDrag(Point to, bool decelerate = false, Point restingAt = {});

 protected:
  // Moves the bounds origin and tells the delegate of the scroll.
  void scrollTo(Point offset);

 private:
  Size contentSize_;
  EdgeInsets contentInset_;
  double zoomScale_ = 1.0;
  bool dragging_ = false;
  bool decelerating_ = false;
  std::weak_ptr<ScrollViewDelegate> delegate_;
};

}  // namespace ui
