/*
 * Keeps a view's geometry, its place among its superview and subviews, and the notifications
 * around changes to either. Geometry is stored as a center, a bounds rectangle and a transform.
 * The frame is derived from them, and setting it works back to a bounds size, which in turn
 * resizes flexible subviews and asks for layout. Hierarchy changes go through adopt and
 * detachFromSuperview, bracketed by move and window callbacks in a fixed order. Conversions, hit
 * testing, tint and traits walk the raw superview pointers up to the root.
 */
#include "platform/ui/view.h"

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/display_cycle.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace ui {

// A null view stands for the root coordinate space, the space of the outermost ancestor's bounds.
Point Touch::locationInView(const View& view) const { return view.convertPointFromView(locationInWindow, nullptr); }

std::shared_ptr<View> View::initWithFrame(Rect frame) { return std::make_shared<View>(frame); }

// Only the center and the bounds size are stored, and the bounds origin starts at zero. A frame of
// (10, 20, 100, 50) gives center (60, 45) and bounds (0, 0, 100, 50).
View::View(Rect frame) : bounds_{{0, 0}, frame.size} {
  center_ = {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

// Subviews hold a raw pointer back to their parent, so it is cleared before this parent goes away.
View::~View() {
  for (const auto& view : subviews_) view->superview_ = nullptr;
}

// Gets shared ownership of the parent through weak_from_this, and returns null if the parent is
// not held by a shared_ptr.
std::shared_ptr<View> View::superview() const {
  if (!superview_) return nullptr;
  return std::static_pointer_cast<View>(superview_->weak_from_this().lock());
}

// --- geometry

Rect View::frame() const {
  // The bounds size is centred on the origin, transformed, and moved to the center, giving the
  // transformed bounding box.
  Rect local = Rect::make(-bounds_.size.width / 2, -bounds_.size.height / 2, bounds_.size.width, bounds_.size.height);
  if (transform_.isIdentity()) return local.offsetBy(center_.x, center_.y);
  return transform_.apply(local).offsetBy(center_.x, center_.y);
}

void View::setFrame(Rect frame) {
  Size size = frame.size;
  if (!transform_.isIdentity()) {
    // The bounds size whose transformed bounding box is the frame's size.
    double a = std::fabs(transform_.a), b = std::fabs(transform_.b), c = std::fabs(transform_.c),
           d = std::fabs(transform_.d);
    // Solves the bounding-box equations with the absolute entries. Under a 90° rotation (|a| = |d|
    // = 0, |b| = |c| = 1) det is -1, so a 100×50 frame gives 50×100 bounds. When det is 0, as with
    // all four entries equal at 45°, there is no single answer, so the old size is kept.
    double det = a * d - c * b;
    if (det == 0) size = bounds_.size;
    else size = {(frame.size.width * d - frame.size.height * c) / det, (frame.size.height * a - frame.size.width * b) / det};
  }
  Rect oldFrame = this->frame();
  Size oldSize = bounds_.size;
  center_ = {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
  bounds_.size = size;
  // "frame" is reported only when the derived frame actually moved. Autoresizing runs only on a
  // size change.
  if (this->frame() != oldFrame) didChange("frame");
  if (size != oldSize) boundsSizeDidChange(oldSize);
}

// A size change is also reported as "frame", because the frame is derived from the size around an
// unchanged center.
void View::setBounds(Rect bounds) {
  Rect old = bounds_;
  if (old == bounds) return;
  bounds_ = bounds;
  if (old.origin != bounds.origin) didChange("bounds");
  if (old.size != bounds.size) {
    didChange("frame");
    boundsSizeDidChange(old.size);
  }
}

void View::setCenter(Point center) {
  if (center == center_) return;
  center_ = center;
  didChange("frame");
}

// The frame is derived from the transform, so it is reported as changed too.
void View::setTransform(const AffineTransform& transform) {
  if (transform == transform_) return;
  transform_ = transform;
  didChange("transform");
  didChange("frame");
}

// Only subviews with a flexible width or height change. They keep their origin and grow by the
// parent's difference, floored at zero: a flexible-width child 300 wide grows to 355 when its
// parent goes from 320 to 375. The list is copied so setFrame callbacks cannot disturb the loop.
void View::boundsSizeDidChange(Size old) {
  double dw = bounds_.size.width - old.width, dh = bounds_.size.height - old.height;
  auto children = subviews_;
  for (const auto& view : children) {
    unsigned mask = view->autoresizingMask_;
    if (!(mask & (AutoresizingFlexibleWidth | AutoresizingFlexibleHeight))) continue;
    Rect f = view->frame();
    if (mask & AutoresizingFlexibleWidth) f.size.width = std::max(0.0, f.size.width + dw);
    if (mask & AutoresizingFlexibleHeight) f.size.height = std::max(0.0, f.size.height + dh);
    view->setFrame(f);
  }
  setNeedsLayout();
}

AffineTransform View::transformToSuperview() const {
  double bx = bounds_.origin.x + bounds_.size.width / 2, by = bounds_.origin.y + bounds_.size.height / 2;
  // Maps a point from bounds space to superview space: offset from the bounds centre, apply the
  // transform, then move by the center. With bounds (0, 0, 100, 50), center (60, 45) and no
  // transform, (0, 0) maps to (10, 20).
  return AffineTransform::translation(-bx, -by).concat(transform_).concat(AffineTransform::translation(center_.x, center_.y));
}

// --- hierarchy

bool View::canAdopt(const std::shared_ptr<View>& view) const {
  // Adding the view itself or one of its ancestors would make a cycle.
  return view && view.get() != this && !isDescendantOfView(view.get());
}

// The walk starts at the view itself, so a view counts as its own descendant.
bool View::isDescendantOfView(const View* view) const {
  for (const View* v = this; v; v = v->superview_) {
    if (v == view) return true;
  }
  return false;
}

// Moving within the same parent is only a reordering: no move callbacks fire and no layout is
// requested. Index is adjusted for the removal: moving A in [A, B, C] to index 3 erases index 0,
// so index 3 becomes 2, giving [B, C, A]. The will- callbacks run before detaching, with the view
// still in its old place.
void View::adopt(const std::shared_ptr<View>& view, std::size_t index) {
  // None while this view is still being constructed.
  auto self = std::static_pointer_cast<View>(weak_from_this().lock());
  auto oldWindow = view->window();
  auto newWindow = window();
  bool sameSuperview = view->superview_ == this;
  if (!sameSuperview) view->willMoveToSuperview(self);
  // Window callbacks fire only when the window actually changes, and they bracket the move: will
  // before it, did after it.
  if (oldWindow != newWindow) view->notifyWindowWillChange(newWindow);
  if (sameSuperview) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    std::size_t at = static_cast<std::size_t>(it - subviews_.begin());
    subviews_.erase(it);
    if (index > at) --index;
  } else {
    view->detachFromSuperview();
  }
  // An index past the end is clamped, so the view is appended.
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
  view->superview_ = this;
  didChange("subviews");
  if (oldWindow != newWindow) view->notifyWindowDidChange();
  if (!sameSuperview) {
    view->didMoveToSuperview();
    didAddSubview(view);
    setNeedsLayout();
  }
}

bool View::addSubview(const std::shared_ptr<View>& view) {
  if (!canAdopt(view)) return false;
  adopt(view, subviews_.size());
  return true;
}

bool View::insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index) {
  if (!canAdopt(view)) return false;
  adopt(view, index);
  return true;
}

bool View::insertSubviewAboveSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
  if (!canAdopt(view)) return false;
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  // If the sibling is not a subview, the view goes to the front.
  adopt(view, it == subviews_.end() ? subviews_.size() : static_cast<std::size_t>(it - subviews_.begin()) + 1);
  return true;
}

bool View::insertSubviewBelowSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
  if (!canAdopt(view)) return false;
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  // If the sibling is not a subview, the view goes to the back.
  adopt(view, it == subviews_.end() ? 0 : static_cast<std::size_t>(it - subviews_.begin()));
  return true;
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
  if (view && view->superview_ == this) adopt(view, subviews_.size());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
  if (view && view->superview_ == this) adopt(view, 0);
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  // Holding a strong reference keeps this view alive through detachFromSuperview, which drops the
  // parent's reference to it.
  auto self = std::static_pointer_cast<View>(weak_from_this().lock());
  parent->willRemoveSubview(self);
  willMoveToSuperview(nullptr);
  bool hadWindow = window() != nullptr;
  if (hadWindow) notifyWindowWillChange(nullptr);
  detachFromSuperview();
  if (hadWindow) notifyWindowDidChange();
  didMoveToSuperview();
}

// Clears the back pointer first, then removes the view from the parent by identity. No move
// callbacks are sent here; callers send them.
void View::detachFromSuperview() {
  View* parent = superview_;
  superview_ = nullptr;
  if (!parent) return;
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; }),
                 siblings.end());
  parent->didChange("subviews");
}

// Each view asks its superview, so a view with no superview answers null unless a subclass answers
// otherwise.
std::shared_ptr<Window> View::window() const { return superview_ ? superview_->window() : nullptr; }

// Searches depth-first, checking each view before its subviews, and returns the first match in
// subview order.
std::shared_ptr<View> View::viewWithTag(long tag) {
  if (tag_ == tag) return sharedAs<View>();
  for (const auto& view : subviews_) {
    if (auto found = view->viewWithTag(tag)) return found;
  }
  return nullptr;
}

void View::notifyWindowWillChange(const std::shared_ptr<Window>& newWindow) {
  willMoveToWindow(newWindow);
  auto children = subviews_;
  for (const auto& view : children) view->notifyWindowWillChange(newWindow);
}

void View::notifyWindowDidChange() {
  // setNeedsLayout schedules nothing while a view is outside a window, so layout that became
  // pending then is scheduled here once a window is reached.
  if (auto w = window(); w && needsLayout_) DisplayCycle::schedule();
  didMoveToWindow();
  if (auto controller = viewController()) controller->viewDidMoveToWindow(window() != nullptr);
  auto children = subviews_;
  for (const auto& view : children) view->notifyWindowDidChange();
  // Traits are delivered after the whole subtree has been told of the move.
  updateTraitsIfNeeded();
}

// --- layout

void View::setNeedsLayout() {
  needsLayout_ = true;
  if (window()) DisplayCycle::schedule();
}

// The flag is cleared before layoutSubviews, so a setNeedsLayout made during layout takes effect
// on a later pass. Subviews are visited even when this view needed no layout.
void View::layoutIfNeeded() {
  if (needsLayout_) {
    needsLayout_ = false;
    auto controller = viewController();
    if (controller) controller->viewWillLayoutSubviews();
    layoutSubviews();
    if (controller) controller->viewDidLayoutSubviews();
  }
  auto children = subviews_;
  for (const auto& view : children) view->layoutIfNeeded();
}

void View::sizeToFit() {
  // The frame's origin is kept, so the view resizes from its top-left corner.
  Size size = sizeThatFits(bounds_.size);
  Rect f = frame();
  setFrame({f.origin, size});
}

// --- safe area and margins

EdgeInsets View::safeAreaInsets() const {
  // Compares in root coordinates and clamps each inset to the view's own extent. With a 20-point
  // top safe inset, a view at y 0 gets 20, and a view at y 50 gets 0.
  auto w = window();
  if (!w) return {};
  Rect safe = w->bounds().inset(w->windowSafeAreaInsets());
  Rect mine = convertRectToView(bounds_, nullptr);
  return {std::clamp(safe.minY() - mine.minY(), 0.0, mine.height()), std::clamp(safe.minX() - mine.minX(), 0.0, mine.width()),
          std::clamp(mine.maxY() - safe.maxY(), 0.0, mine.height()), std::clamp(mine.maxX() - safe.maxX(), 0.0, mine.width())};
}

void View::setLayoutMargins(EdgeInsets margins) {
  if (setProperty(layoutMargins_, margins, "layoutMargins")) setNeedsLayout();
}

void View::setInsetsLayoutMarginsFromSafeArea(bool value) {
  // This is reported as "layoutMargins" because it changes the effective margins.
  if (setProperty(insetsLayoutMarginsFromSafeArea_, value, "layoutMargins")) setNeedsLayout();
}

Rect View::layoutMarginsFrame() const {
  EdgeInsets m = layoutMargins_;
  if (insetsLayoutMarginsFromSafeArea_) {
    EdgeInsets s = safeAreaInsets();
    m = {m.top + s.top, m.left + s.left, m.bottom + s.bottom, m.right + s.right};
  }
  return bounds_.inset(m);
}

// --- conversion

AffineTransform View::transformToRoot() const {
  // Composes from this view outward. It stops at the view that has no superview, whose own
  // transform is not applied.
  AffineTransform t;
  for (const View* v = this; v->superview_; v = v->superview_) t = t.concat(v->transformToSuperview());
  return t;
}

Point View::convertPointToView(Point point, const View* view) const {
  Point inRoot = transformToRoot().apply(point);
  return view ? view->transformToRoot().inverted().apply(inRoot) : inRoot;
}

Point View::convertPointFromView(Point point, const View* view) const {
  Point inRoot = view ? view->transformToRoot().apply(point) : point;
  return transformToRoot().inverted().apply(inRoot);
}

Rect View::convertRectToView(const Rect& rect, const View* view) const {
  AffineTransform t = transformToRoot();
  if (view) t = t.concat(view->transformToRoot().inverted());
  return t.apply(rect);
}

Rect View::convertRectFromView(const Rect& rect, const View* view) const {
  AffineTransform t = view ? view->transformToRoot() : AffineTransform{};
  return t.concat(transformToRoot().inverted()).apply(rect);
}

// --- hit testing and touches

std::shared_ptr<View> View::hitTest(Point point) {
  // A hidden, non-interactive or nearly transparent view hides its whole subtree from hits.
  // Subviews are tried frontmost first, and the view answers for itself if none of them claims the
  // point.
  if (hidden_ || !userInteractionEnabled_ || alpha_ <= 0.01) return nullptr;
  if (!pointInside(point)) return nullptr;
  auto children = subviews_;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    Point inChild = (*it)->convertPointFromView(point, this);
    if (auto hit = (*it)->hitTest(inChild)) return hit;
  }
  return sharedAs<View>();
}

// Each touch phase is passed up the superview chain and is dropped at the root.
void View::touchesBegan(const Touch& touch) {
  if (superview_) superview_->touchesBegan(touch);
}
void View::touchesMoved(const Touch& touch) {
  if (superview_) superview_->touchesMoved(touch);
}
void View::touchesEnded(const Touch& touch) {
  if (superview_) superview_->touchesEnded(touch);
}
void View::touchesCancelled(const Touch& touch) {
  if (superview_) superview_->touchesCancelled(touch);
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  if (!recognizer) return;
  // A recognizer belongs to at most one view: it is taken from its old view, and adding it again
  // to the same view does nothing.
  if (auto owner = recognizer->view(); owner && owner.get() != this) owner->removeGestureRecognizer(recognizer);
  if (std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) != gestureRecognizers_.end()) return;
  gestureRecognizers_.push_back(recognizer);
  recognizer->view_ = std::static_pointer_cast<View>(weak_from_this().lock());
  didChange("gestureRecognizers");
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  auto it = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
  if (it == gestureRecognizers_.end()) return;
  gestureRecognizers_.erase(it);
  recognizer->view_.reset();
  didChange("gestureRecognizers");
}

// --- appearance

void View::setHidden(bool hidden) { setProperty(hidden_, hidden, "hidden"); }
// Alpha is clamped to between 0 and 1.
void View::setAlpha(double alpha) { setProperty(alpha_, std::clamp(alpha, 0.0, 1.0), "alpha"); }
void View::setOpaque(bool opaque) { setProperty(opaque_, opaque, "opaque"); }
void View::setBackgroundColor(std::optional<Color> color) { setProperty(backgroundColor_, std::move(color), "backgroundColor"); }
void View::setClipsToBounds(bool clips) { setProperty(clipsToBounds_, clips, "clipsToBounds"); }
void View::setContentMode(ContentMode mode) { setProperty(contentMode_, mode, "contentMode"); }
void View::setUserInteractionEnabled(bool enabled) { setProperty(userInteractionEnabled_, enabled, "userInteractionEnabled"); }
void View::setLayer(const LayerStyle& layer) { setProperty(layer_, layer, "layer"); }

// Changes are made on a copy and set as a whole, so each change gives one "layer" notification and
// one change check.
void View::setCornerRadius(double radius) {
  LayerStyle l = layer_;
  l.cornerRadius = radius;
  setLayer(l);
}

void View::setBorder(double width, const Color& color) {
  LayerStyle l = layer_;
  l.borderWidth = width;
  l.borderColor = color;
  setLayer(l);
}

// A view without its own tint uses its nearest ancestor's, and falls back to system blue at the
// root.
Color View::tintColor() const {
  if (tintColor_) return *tintColor_;
  if (superview_) return superview_->tintColor();
  return Color::systemBlueColor();
}

void View::setTintColor(std::optional<Color> color) {
  if (!setProperty(tintColor_, std::move(color), "tintColor")) return;
  tintColorDidChange();
  for (const auto& view : subviews_) view->propagateTintChange();
}

// The walk stops at any view that has its own tint, since that view and its subtree do not use the
// inherited one.
void View::propagateTintChange() {
  if (tintColor_) return;  // its own tint hides the change from its subtree
  didChange("tintColor");
  tintColorDidChange();
  for (const auto& view : subviews_) view->propagateTintChange();
}

// --- traits and the responder chain

TraitCollection View::traitCollection() const {
  // A controller's traits come before the superview's, and the application's traits apply at the
  // root.
  if (auto controller = viewController()) return controller->traitCollection();
  if (superview_) return superview_->traitCollection();
  return Application::sharedApplication()->traitCollection();
}

// A view outside a window gets no traits. On the first delivery, previous is empty and no
// "traitCollection" change is posted, but traitCollectionDidChange still runs.
void View::updateTraitsIfNeeded() {
  if (!window()) return;
  if (auto controller = viewController()) controller->updateTraitsIfNeeded();
  TraitCollection now = traitCollection();
  if (!deliveredTraits_ || *deliveredTraits_ != now) {
    auto previous = deliveredTraits_;
    deliveredTraits_ = now;
    if (previous) didChange("traitCollection");
    traitCollectionDidChange(previous);
  }
  auto children = subviews_;
  for (const auto& view : children) view->updateTraitsIfNeeded();
}

std::shared_ptr<Responder> View::nextResponder() const {
  // The view's controller comes before its superview in the responder chain.
  if (auto controller = viewController()) return controller;
  return superview();
}

}  // namespace ui
