#pragma once
// A node of the headless interface model: geometry (frame as the bounding box of the transformed
// bounds about the centre), hierarchy, layout pass, safe area and margins, coordinate conversion, hit
// testing, appearance and layer values. It draws nothing; the presenter mirrors it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/geometry.h"
#include "platform/ui/responder.h"
#include "platform/ui/trait_collection.h"

namespace ui {

class GestureRecognizer;
class Interaction;
class View;
class ViewController;
class Window;

enum class ContentMode {
  ScaleToFill, ScaleAspectFit, ScaleAspectFill, Redraw, Center, Top, Bottom, Left, Right,
  TopLeft, TopRight, BottomLeft, BottomRight
};

// The layer values of a view (its backing layer's drawing properties).
struct LayerStyle {
  double cornerRadius = 0;
  double borderWidth = 0;
  Color borderColor = Color::blackColor();
  std::optional<Color> shadowColor;
  double shadowOpacity = 0;
  Size shadowOffset{0, -3};
  double shadowRadius = 3;
  friend bool operator==(const LayerStyle&, const LayerStyle&) = default;
};

// One finger on the screen, in window coordinates.
struct Touch {
  std::weak_ptr<Window> window;
  // The view the touch began on (handlers up the chain see it too).
  std::weak_ptr<View> view;
  Point locationInWindow;
  int tapCount = 1;
  Point locationInView(const View& view) const;
};

class View : public Responder {
 public:
  static std::shared_ptr<View> initWithFrame(Rect frame);
  explicit View(Rect frame = {});
  ~View() override;

  std::string className() const override { return "UIView"; }

  // Geometry. The frame lies in the superview's coordinates and is the bounding box of the bounds
  // transformed about the centre; setting it keeps the transform and sizes the bounds to fit.
  Rect frame() const;
  virtual void setFrame(Rect frame);
  Rect bounds() const { return bounds_; }
  virtual void setBounds(Rect bounds);
  Point center() const { return center_; }
  void setCenter(Point center);
  AffineTransform transform() const { return transform_; }
  void setTransform(const AffineTransform& transform);
  // How the view follows a change of its superview's size: a flexible width or height changes by as
  // much as the superview's.
  enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleWidth = 1u << 1,
    AutoresizingFlexibleHeight = 1u << 4,
  };
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }

  // Hierarchy.
  // Views may be built into a hierarchy inside their constructors; the superview is then known to
  // its subviews from the end of its construction on.
  std::shared_ptr<View> superview() const;
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  // Moves the view from its superview (when any) to the top of this one. Refuses the view itself and
  // any of its ancestors (a cycle): answers whether the view was added.
  bool addSubview(const std::shared_ptr<View>& view);
  bool insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index);
  // An absent sibling puts the view on top (above) or at the bottom (below).
  bool insertSubviewAboveSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
  bool insertSubviewBelowSubview(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
  void bringSubviewToFront(const std::shared_ptr<View>& view);
  void sendSubviewToBack(const std::shared_ptr<View>& view);
  void removeFromSuperview();
  bool isDescendantOfView(const View* view) const;
  // The window this view is in; none outside every window.
  virtual std::shared_ptr<Window> window() const;
  std::shared_ptr<View> viewWithTag(long tag);

  // Hooks of moves, called around every change of superview and of window.
  virtual void willMoveToSuperview(const std::shared_ptr<View>& newSuperview) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(const std::shared_ptr<Window>& newWindow) {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(const std::shared_ptr<View>& subview) {}
  virtual void willRemoveSubview(const std::shared_ptr<View>& subview) {}

  // Layout pass: a view marked with setNeedsLayout is laid out at the end of the run-loop turn (when
  // it is in a window) or by layoutIfNeeded. A change of the bounds size marks it.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  void layoutIfNeeded();
  virtual void layoutSubviews() {}
  virtual Size sizeThatFits(Size size) const { return bounds_.size; }
  virtual void sizeToFit();
  // The natural size; a negative dimension (kNoIntrinsicMetric) has none.
  static constexpr double kNoIntrinsicMetric = -1;
  virtual Size intrinsicContentSize() const { return {kNoIntrinsicMetric, kNoIntrinsicMetric}; }

  // Safe area and layout margins. The safe area is the window's inset area seen from this view.
  EdgeInsets safeAreaInsets() const;
  Rect safeAreaFrame() const { return bounds_.inset(safeAreaInsets()); }
  EdgeInsets layoutMargins() const { return layoutMargins_; }
  void setLayoutMargins(EdgeInsets margins);
  bool insetsLayoutMarginsFromSafeArea() const { return insetsLayoutMarginsFromSafeArea_; }
  void setInsetsLayoutMarginsFromSafeArea(bool value);
  // The bounds inside the margins (and the safe area when the margins are inset from it).
  Rect layoutMarginsFrame() const;

  // Conversion between this view's bounds and another view's (none: the window's coordinates).
  Point convertPointToView(Point point, const View* view) const;
  Point convertPointFromView(Point point, const View* view) const;
  Rect convertRectToView(const Rect& rect, const View* view) const;
  Rect convertRectFromView(const Rect& rect, const View* view) const;

  // The deepest visible, interactive view under the point (in this view's bounds), or none.
  virtual std::shared_ptr<View> hitTest(Point point);
  virtual bool pointInside(Point point) const { return bounds_.contains(point); }

  // Touches routed here by the window; by default passed up the chain to the superview's handlers.
  virtual void touchesBegan(const Touch& touch);
  virtual void touchesMoved(const Touch& touch);
  virtual void touchesEnded(const Touch& touch);
  virtual void touchesCancelled(const Touch& touch);

  // Gesture recognisers: they see the touches that begin on this view or its subviews before the
  // views do. A recogniser belongs to one view at a time.
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);

  // Appearance.
  bool isHidden() const { return hidden_; }
  virtual void setHidden(bool hidden);
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque);
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  virtual void setBackgroundColor(std::optional<Color> color);
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips);
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);
  long tag() const { return tag_; }
  void setTag(long tag) { tag_ = tag; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  virtual void setUserInteractionEnabled(bool enabled);
  const LayerStyle& layer() const { return layer_; }
  void setLayer(const LayerStyle& layer);
  void setCornerRadius(double radius);
  void setBorder(double width, const Color& color);

  // The tint: this view's own, else its superview's, else the system blue.
  Color tintColor() const;
  const std::optional<Color>& ownTintColor() const { return tintColor_; }
  void setTintColor(std::optional<Color> color);
  virtual void tintColorDidChange() {}

  // The environment: the owning controller's traits for a controller's view, else the superview's.
  virtual TraitCollection traitCollection() const;
  virtual void traitCollectionDidChange(const std::optional<TraitCollection>& previous) {}
  // Tells this view and its subtree (and their controllers) of trait changes since they last heard.
  void updateTraitsIfNeeded();

  // Behaviour attached from outside (edit menus); each interaction knows its view.
  const std::vector<std::shared_ptr<Interaction>>& interactions() const { return interactions_; }
  void addInteraction(const std::shared_ptr<Interaction>& interaction);
  void removeInteraction(const std::shared_ptr<Interaction>& interaction);

  // The controller whose root view this is.
  std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }

  // The responder chain: the owning controller, else the superview.
  std::shared_ptr<Responder> nextResponder() const override;
  std::shared_ptr<Window> responderWindow() const override { return window(); }

 protected:
  // The transform from this view's bounds to its superview's coordinates, and to the topmost ancestor's.
  AffineTransform transformToSuperview() const;
  AffineTransform transformToRoot() const;
  // Window changes of the subtree, with the hooks.
  void notifyWindowWillChange(const std::shared_ptr<Window>& newWindow);
  void notifyWindowDidChange();

 private:
  friend class ViewController;
  friend class Window;
  void detachFromSuperview();
  bool canAdopt(const std::shared_ptr<View>& view) const;
  void adopt(const std::shared_ptr<View>& view, std::size_t index);
  void propagateTintChange();
  void boundsSizeDidChange(Size old);

  Point center_;
  Rect bounds_;
  AffineTransform transform_;
  unsigned autoresizingMask_ = AutoresizingNone;
  // The superview owns this view through its subviews and unlinks it when it goes.
  View* superview_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  std::weak_ptr<ViewController> viewController_;
  bool needsLayout_ = true;
  bool hidden_ = false;
  double alpha_ = 1.0;
  bool opaque_ = true;
  std::optional<Color> backgroundColor_;
  bool clipsToBounds_ = false;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  long tag_ = 0;
  bool userInteractionEnabled_ = true;
  LayerStyle layer_;
  std::optional<Color> tintColor_;
  EdgeInsets layoutMargins_{8, 8, 8, 8};
  bool insetsLayoutMarginsFromSafeArea_ = true;
  std::optional<TraitCollection> deliveredTraits_;
  std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
  std::vector<std::shared_ptr<Interaction>> interactions_;
};

}  // namespace ui
