#pragma once
// A view whose bounds origin is the scrolled place in its content: insets, indicators, paging, zoom of
// one subview between a minimum and a maximum scale, and the user's side (dragging, deceleration and
// its bounce back into range, pinching), driven from tests and from the presenter's input, which tell
// the delegate as the platform does. Time-taking parts (deceleration, animated scrolls and zooms) end
// on the main run loop's clock.
#include <memory>
#include <optional>

#include "platform/dispatch/run_loop.h"
#include "platform/ui/view.h"

namespace ui {

class GestureRecognizer;
class PinchGestureRecognizer;
class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  // The finger lifts with this velocity (points per second); the delegate may move where the
  // deceleration comes to rest.
  virtual void scrollViewWillEndDragging(ScrollView&, Point velocity, Point& targetContentOffset) {}
  virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
  // The subview that zooming scales; none: the scroll view does not zoom.
  virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
  virtual void scrollViewWillBeginZooming(ScrollView&, const std::shared_ptr<View>& view) {}
  virtual void scrollViewDidZoom(ScrollView&) {}
  virtual void scrollViewDidEndZooming(ScrollView&, const std::shared_ptr<View>& view, double scale) {}
};

enum class ScrollViewContentInsetAdjustmentBehavior { Automatic, ScrollableAxes, Never, Always };

class ScrollView : public View {
 public:
  static constexpr double kDecelerationRateNormal = 0.998;
  static constexpr double kDecelerationRateFast = 0.99;
  // How long a deceleration (or a bounce back into range) and an animated scroll or zoom take.
  static constexpr double kDecelerationDuration = 0.4;
  static constexpr double kAnimationDuration = 0.3;

  static std::shared_ptr<ScrollView> initWithFrame(Rect frame);
  explicit ScrollView(Rect frame = {}) : View(frame) {}
  ~ScrollView() override;
  std::string className() const override { return "UIScrollView"; }

  // The content offset is the bounds origin. Setting it tells the delegate of a scroll when it moves
  // (an animated set also ends with scrollViewDidEndScrollingAnimation once the animation's time has
  // passed); setting the bounds tells it nothing. A set without animation during a deceleration stops
  // the deceleration there, even past an edge, and it ends on the next turn.
  Point contentOffset() const { return bounds().origin; }
  virtual void setContentOffset(Point offset, bool animated = false);

  Size contentSize() const { return contentSize_; }
  virtual void setContentSize(Size size) { setProperty(contentSize_, size, "contentSize"); }
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(EdgeInsets insets) { setProperty(contentInset_, insets, "contentInset"); }
  // The desktop has no bars or notches to avoid: the adjusted inset is the content inset.
  EdgeInsets adjustedContentInset() const { return contentInset_; }
  ScrollViewContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const { return insetBehavior_; }
  void setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior behavior) {
    setProperty(insetBehavior_, behavior, "contentInsetAdjustmentBehavior");
  }
  // The offsets that show the content's top-left and bottom-right edges inside the insets.
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;
  // The offset moved into the range between those two.
  Point clampedContentOffset(Point offset) const;

  // Indicators.
  EdgeInsets verticalScrollIndicatorInsets() const { return verticalIndicatorInsets_; }
  void setVerticalScrollIndicatorInsets(EdgeInsets insets) {
    setProperty(verticalIndicatorInsets_, insets, "verticalScrollIndicatorInsets");
  }
  EdgeInsets horizontalScrollIndicatorInsets() const { return horizontalIndicatorInsets_; }
  void setHorizontalScrollIndicatorInsets(EdgeInsets insets) {
    setProperty(horizontalIndicatorInsets_, insets, "horizontalScrollIndicatorInsets");
  }
  void setScrollIndicatorInsets(EdgeInsets insets) {
    setVerticalScrollIndicatorInsets(insets);
    setHorizontalScrollIndicatorInsets(insets);
  }
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool shows) { setProperty(showsVertical_, shows, "showsVerticalScrollIndicator"); }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool shows) {
    setProperty(showsHorizontal_, shows, "showsHorizontalScrollIndicator");
  }

  // Behaviour of the user's scrolling.
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { setProperty(scrollEnabled_, enabled, "scrollEnabled"); }
  // Paging: a deceleration comes to rest on a multiple of the bounds size.
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { setProperty(pagingEnabled_, enabled, "pagingEnabled"); }
  // Whether a drag may go past the content's edges (and bounce back).
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { setProperty(bounces_, bounces, "bounces"); }
  // Whether a drag along the axis goes past the edges even when the content fits.
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool bounces) { setProperty(alwaysBounceVertical_, bounces, "alwaysBounceVertical"); }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool bounces) {
    setProperty(alwaysBounceHorizontal_, bounces, "alwaysBounceHorizontal");
  }
  bool isDirectionalLockEnabled() const { return directionalLock_; }
  void setDirectionalLockEnabled(bool enabled) { setProperty(directionalLock_, enabled, "directionalLockEnabled"); }
  double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double rate) { setProperty(decelerationRate_, rate, "decelerationRate"); }

  // Zoom: the delegate's view for zooming is scaled about its top-left corner and the content size
  // follows its frame.
  double zoomScale() const { return zoomScale_; }
  // Kept between the minimum and the maximum scale.
  void setZoomScale(double scale, bool animated = false);
  double minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(double scale);
  double maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(double scale);
  // Zooms so that the rectangle (in the zoomed view's coordinates) fills the bounds as far as the
  // scale limits allow, centred.
  void zoomToRect(Rect rect, bool animated);
  bool isZooming() const { return zooming_; }
  // Whether there is a view to zoom and room between the limits.
  bool canZoom();

  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }

  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // The user's side. A drag moves the offset with the finger (past the edges only while the view
  // bounces); lifting the finger decelerates when it moves on (a velocity, or a page to snap to) or
  // when the content is pulled past an edge: the deceleration then brings it back into range.
  // Refused while scrolling is off or user interaction is off.
  bool beginDragging();
  void dragTo(Point offset);
  void endDragging(Point velocity = {});
  // All three: a drag from the current place to `to`, lifted with the velocity.
  void simulateDrag(Point to, Point velocity = {});

  // The pinch that zooms, made on first use; the window's pinch drives it while the view can zoom.
  const std::shared_ptr<PinchGestureRecognizer>& pinchGestureRecognizer();
  bool isOwnPinch(const GestureRecognizer* recognizer) const;

 protected:
  // Moves the bounds origin and tells the delegate when it moved.
  void scrollTo(Point offset);

 private:
  std::shared_ptr<View> zoomingView();
  void applyZoom(double scale);
  void startDeceleration(Point target);
  void stopDeceleration();
  void finishDeceleration();
  void scheduleScrollAnimationEnd();
  void scheduleZoomEnd(double scale);
  void pinched(PinchGestureRecognizer& pinch);
  Point restingOffsetAfterDrag(Point velocity) const;

  Size contentSize_;
  EdgeInsets contentInset_;
  ScrollViewContentInsetAdjustmentBehavior insetBehavior_ = ScrollViewContentInsetAdjustmentBehavior::Automatic;
  EdgeInsets verticalIndicatorInsets_, horizontalIndicatorInsets_;
  bool showsVertical_ = true, showsHorizontal_ = true;
  bool scrollEnabled_ = true, pagingEnabled_ = false, bounces_ = true;
  bool alwaysBounceVertical_ = false, alwaysBounceHorizontal_ = false, directionalLock_ = false;
  double decelerationRate_ = kDecelerationRateNormal;
  double zoomScale_ = 1, minimumZoomScale_ = 1, maximumZoomScale_ = 1;
  bool zooming_ = false;
  double pinchStartScale_ = 1;
  Point pinchStartOffset_;
  bool dragging_ = false;
  bool decelerating_ = false;
  // Where the running deceleration comes to rest, moved into range unless a program's move stopped it.
  Point decelerationTarget_;
  bool bounceBack_ = true;
  dispatch::RunLoop::TimerId decelerationTimer_ = 0, scrollAnimationTimer_ = 0, zoomTimer_ = 0;
  std::weak_ptr<ScrollViewDelegate> delegate_;
  std::shared_ptr<PinchGestureRecognizer> pinch_;
};

}  // namespace ui
