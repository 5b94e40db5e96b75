#pragma once
// The presentation of one controller by another: the style it is shown in (after adapting to a
// compact width), the container view it lives in inside the window, and where in that container it
// sits. A popover also has an anchor (a bar item, or a rectangle of a view), permitted arrow
// directions and the arrow it shows.
#include <memory>
#include <optional>

#include "platform/ui/geometry.h"
#include "platform/ui/model_object.h"
#include "platform/ui/presentation_style.h"
#include "platform/ui/trait_collection.h"
#include "platform/ui/view.h"

namespace ui {

class BarButtonItem;
class PopoverPresentationController;
class PresentationController;
class ViewController;
class Window;

class PresentationControllerDelegate {
 public:
  virtual ~PresentationControllerDelegate() = default;
  // The style to use in these traits instead of the platform's adaptation (a popover or sheet in a
  // compact width becomes full screen); ModalPresentationStyle::None keeps the presented style.
  virtual std::optional<ModalPresentationStyle> adaptivePresentationStyleForPresentationController(
      PresentationController& controller, const TraitCollection& traits) {
    return std::nullopt;
  }
  virtual void prepareForPopoverPresentation(PopoverPresentationController& controller) {}
  // Asked before a dismissal by a tap outside; false keeps it shown.
  virtual bool presentationControllerShouldDismiss(PresentationController& controller) { return true; }
  virtual void presentationControllerWillDismiss(PresentationController& controller) {}
  virtual void presentationControllerDidDismiss(PresentationController& controller) {}
};

class PresentationController : public ModelObject {
 public:
  explicit PresentationController(const std::shared_ptr<ViewController>& presented);
  ~PresentationController() override;

  std::string className() const override { return "UIPresentationController"; }

  std::shared_ptr<ViewController> presentedViewController() const { return presented_.lock(); }
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
  std::shared_ptr<PresentationControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<PresentationControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  // The style the controller was given, and the one it is shown in while presented.
  ModalPresentationStyle presentationStyle() const;
  ModalPresentationStyle shownStyle() const { return shownStyle_; }
  // The style for these traits: the delegate's choice, else the platform's adaptation.
  ModalPresentationStyle adaptivePresentationStyle(const TraitCollection& traits);

  // While presented: the view that holds the presented view, covering the window.
  std::shared_ptr<View> containerView() const { return container_; }
  // Where the presented view sits in the container for the shown style.
  virtual Rect frameOfPresentedViewInContainerView();
  // Whether the presenter's content is covered whole (its controller disappears meanwhile).
  bool coversPresenter() const;

  // Places the container over its area and the presented view in it.
  virtual void layoutPresentation();

  // A tap outside the presented view: for a popover, asks the delegate, then dismisses it and tells
  // the presented controller. Answers whether it dismissed.
  bool dismissForTapOutside();

 protected:
  friend class ViewController;
  // Puts the container with the presented view into the window.
  virtual void installInWindow(const std::shared_ptr<Window>& window, const std::shared_ptr<ViewController>& presenting,
                               ModalPresentationStyle shown);
  void uninstall();

  std::weak_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  std::weak_ptr<PresentationControllerDelegate> delegate_;
  ModalPresentationStyle shownStyle_ = ModalPresentationStyle::None;
  std::shared_ptr<View> container_;
  std::shared_ptr<View> content_;  // the view that frames the presented view (a popover's own view)
};

// The view of a popover: frames the presented view and carries the arrow the presenter draws.
class PopoverView : public View {
 public:
  std::string className() const override { return "_UIPopoverView"; }
  unsigned arrowDirection() const { return arrowDirection_; }
  // The arrow's tip, in this view's coordinates (meaningful with an arrow).
  Point arrowTip() const { return arrowTip_; }
  void setArrow(unsigned direction, Point tip);

 private:
  unsigned arrowDirection_ = PopoverArrowDirectionUnknown;
  Point arrowTip_;
};

class PopoverPresentationController : public PresentationController {
 public:
  static constexpr double kArrowHeight = 13;
  static constexpr double kScreenMargin = 10;
  static constexpr Size kDefaultContentSize{320, 480};

  using PresentationController::PresentationController;
  std::string className() const override { return "UIPopoverPresentationController"; }

  std::shared_ptr<BarButtonItem> barButtonItem() const { return barButtonItem_.lock(); }
  void setBarButtonItem(const std::shared_ptr<BarButtonItem>& item) { barButtonItem_ = item; }
  std::shared_ptr<View> sourceView() const { return sourceView_.lock(); }
  void setSourceView(const std::shared_ptr<View>& view) { sourceView_ = view; }
  Rect sourceRect() const { return sourceRect_; }
  void setSourceRect(Rect rect) { sourceRect_ = rect; }
  unsigned permittedArrowDirections() const { return permitted_; }
  void setPermittedArrowDirections(unsigned directions) { permitted_ = directions; }

  // The arrow shown: Unknown before presentation, when it adapted to another style, or when no
  // direction is permitted (the popover then sits centred on its anchor).
  unsigned arrowDirection() const { return arrowDirection_; }
  // The anchor in window coordinates: the bar item's view, else the source rectangle of the source
  // view; none without either.
  std::optional<Rect> anchorRectInWindow() const;

  Rect frameOfPresentedViewInContainerView() override;

 protected:
  void installInWindow(const std::shared_ptr<Window>& window, const std::shared_ptr<ViewController>& presenting,
                       ModalPresentationStyle shown) override;

 private:
  std::weak_ptr<BarButtonItem> barButtonItem_;
  std::weak_ptr<View> sourceView_;
  Rect sourceRect_;
  unsigned permitted_ = PopoverArrowDirectionAny;
  unsigned arrowDirection_ = PopoverArrowDirectionUnknown;
};

}  // namespace ui
