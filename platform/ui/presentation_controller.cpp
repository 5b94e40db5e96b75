/*
 * Lays out modal presentations. A controller picks the shown style, adapting to a compact width
 * through the delegate or the presented controller. installInWindow puts a container holding the
 * presented view into the window, and layoutPresentation frames the container and then the content
 * for that style. The container links back weakly, relays its layout passes and forwards taps on
 * itself to dismissForTapOutside. The popover subclass wraps the presented view in a rounded
 * PopoverView placed beside its anchor with an arrow on a permitted side.
 */
#include "platform/ui/presentation_controller.h"

#include <algorithm>

#include "platform/ui/bar_button_item.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace ui {

namespace {

// Form sheets use this size when the presented controller gives no positive preferred size; page
// sheets are at most 704 wide and start 20 below the container's top.
constexpr Size kFormSheetSize{540, 620};
constexpr double kPageSheetWidth = 704;
constexpr double kPageSheetTop = 20;

// Covers the window (or the presenting context) and holds one presentation; a touch that reaches it
// fell outside the presented view.
class PresentationContainerView final : public View {
 public:
  // Held weakly because the controller owns this view through container_; a strong link would keep
  // both alive.
  explicit PresentationContainerView(std::weak_ptr<PresentationController> owner) : owner_(std::move(owner)) {}
  std::string className() const override { return "UITransitionView"; }
  void layoutSubviews() override {
    if (auto owner = owner_.lock()) owner->layoutPresentation();
  }
  void touchesBegan(const Touch&) override {}
  void touchesMoved(const Touch&) override {}
  void touchesEnded(const Touch& touch) override {
    // Only a touch on the container itself fell outside; others come up the chain from inside.
    if (touch.view.lock().get() != this) return;
    if (auto owner = owner_.lock()) owner->dismissForTapOutside();
  }

 private:
  std::weak_ptr<PresentationController> owner_;
};

// Centres a size in a rectangle, shrinking it to fit: 540x620 in 0,0,1024x768 gives x 242, y 74;
// in a 400-wide rectangle the width becomes 400 at x 0.
Rect centred(Size size, const Rect& in) {
  double w = std::min(size.width, in.width()), h = std::min(size.height, in.height());
  return Rect::make(in.midX() - w / 2, in.midY() - h / 2, w, h);
}

}  // namespace

PresentationController::PresentationController(const std::shared_ptr<ViewController>& presented) : presented_(presented) {}

PresentationController::~PresentationController() = default;

ModalPresentationStyle PresentationController::presentationStyle() const {
  auto presented = presentedViewController();
  return presented ? presented->modalPresentationStyle() : ModalPresentationStyle::FullScreen;
}

ModalPresentationStyle PresentationController::adaptivePresentationStyle(const TraitCollection& traits) {
  ModalPresentationStyle style = presentationStyle();
  // Automatic is read as PageSheet before any adaptation, so a delegate answering None also gets
  // PageSheet.
  if (style == ModalPresentationStyle::Automatic) style = ModalPresentationStyle::PageSheet;
  // Only a compact width adapts; in any other width the delegate is not asked.
  if (traits.horizontalSizeClass != UserInterfaceSizeClass::Compact) return style;
  if (auto d = delegate()) {
    if (auto chosen = d->adaptivePresentationStyleForPresentationController(*this, traits)) {
      return *chosen == ModalPresentationStyle::None ? style : *chosen;
    }
  }
  // Without a delegate answer, only popovers and sheets adapt, to the presented controller's own
  // compact choice, or full screen once it is gone.
  switch (style) {
    case ModalPresentationStyle::Popover:
    case ModalPresentationStyle::FormSheet:
    case ModalPresentationStyle::PageSheet: {
      auto presented = presentedViewController();
      return presented ? presented->adaptivePresentationStyleForCompactWidth() : ModalPresentationStyle::FullScreen;
    }
    default: return style;
  }
}

bool PresentationController::coversPresenter() const {
  // Sheets, popovers, custom and the Over styles leave some of the presenter showing.
  return shownStyle_ == ModalPresentationStyle::FullScreen || shownStyle_ == ModalPresentationStyle::CurrentContext;
}

void PresentationController::installInWindow(const std::shared_ptr<Window>& window,
                                             const std::shared_ptr<ViewController>& presenting,
                                             ModalPresentationStyle shown) {
  presenting_ = presenting;
  shownStyle_ = shown;
  // Replaces any earlier container; the weak back-link lets it trigger layout and tap dismissal.
  container_ = std::make_shared<PresentationContainerView>(sharedAs<PresentationController>());
  if (shown == ModalPresentationStyle::FormSheet || shown == ModalPresentationStyle::PageSheet) {
    // Sheets dim what lies behind with 40% black, custom presentations with 20%; other styles set
    // no background here.
    container_->setBackgroundColor(Color::blackColor().colorWithAlphaComponent(0.4));
  } else if (shown == ModalPresentationStyle::Custom) {
    container_->setBackgroundColor(Color::blackColor().colorWithAlphaComponent(0.2));
  }
  // The presented controller must still exist at this point, since its view is taken without a
  // check.
  content_ = presentedViewController()->view();
  // A sheet is a card over the dimmed window: nothing of its content shows past its edges (a pager's
  // neighbouring pages).
  if (shown == ModalPresentationStyle::FormSheet || shown == ModalPresentationStyle::PageSheet) {
    content_->setClipsToBounds(true);
  }
  container_->addSubview(content_);
  window->addSubview(container_);
  // Frames container and content at once rather than waiting for the next layout pass.
  layoutPresentation();
}

void PresentationController::layoutPresentation() {
  if (!container_) return;
  // The container sits in the window, so it takes the window's bounds; without a superview it
  // keeps its own.
  Rect area = container_->superview() ? container_->superview()->bounds() : container_->bounds();
  auto presenting = presentingViewController();
  bool inContext = shownStyle_ == ModalPresentationStyle::CurrentContext ||
                   shownStyle_ == ModalPresentationStyle::OverCurrentContext;
  // Context styles cover only the presenting view, converted into the window's coordinates: a
  // presenter at 100,50 sized 300x400 gives the container that frame. An unloaded presenter leaves
  // the whole window.
  if (inContext && presenting && presenting->isViewLoaded() && container_->superview()) {
    area = presenting->view()->convertRectToView(presenting->view()->bounds(), container_->superview().get());
  }
  container_->setFrame(area);
  frameOfPresentedViewInContainerView();
}

Rect PresentationController::frameOfPresentedViewInContainerView() {
  if (!container_ || !content_) return {};
  Rect bounds = container_->bounds();
  auto presented = presentedViewController();
  // A zero size means no preference; the form sheet then takes 540x620 and a custom presentation
  // fills the container.
  Size preferred = presented ? presented->preferredContentSize() : Size{};
  Rect frame = bounds;
  switch (shownStyle_) {
    case ModalPresentationStyle::FormSheet:
      frame = centred(preferred.width > 0 && preferred.height > 0 ? preferred : kFormSheetSize, bounds);
      break;
    case ModalPresentationStyle::PageSheet: {
      double w = std::min(kPageSheetWidth, bounds.width());
      // In 1024x768 the sheet is 704 wide at x 160, from y 20 to the bottom (height 748); the
      // height never drops below 0.
      frame = Rect::make(bounds.midX() - w / 2, kPageSheetTop, w, std::max(0.0, bounds.height() - kPageSheetTop));
      break;
    }
    case ModalPresentationStyle::Custom:
      if (preferred.width > 0 && preferred.height > 0) frame = centred(preferred, bounds);
      break;
    default: break;
  }
  content_->setFrame(frame);
  return frame;
}

void PresentationController::uninstall() {
  // The presented view is detached separately since it may sit inside a popover view rather than
  // directly in the container.
  if (container_) container_->removeFromSuperview();
  auto presented = presentedViewController();
  if (presented && presented->isViewLoaded()) presented->view()->removeFromSuperview();
  container_.reset();
  content_.reset();
  // None makes coversPresenter false until the next installation.
  shownStyle_ = ModalPresentationStyle::None;
}

bool PresentationController::dismissForTapOutside() {
  auto presented = presentedViewController();
  // Only popovers close on an outside tap, and a tap during presentation or dismissal is ignored.
  if (!presented || shownStyle_ != ModalPresentationStyle::Popover) return false;
  if (presented->isBeingPresented() || presented->isBeingDismissed()) return false;
  auto d = delegate();
  // A refusing delegate stops this before any will-dismiss notice.
  if (d && !d->presentationControllerShouldDismiss(*this)) return false;
  if (d) d->presentationControllerWillDismiss(*this);
  // Weak captures keep the completion from holding either controller alive; each is told only if
  // it still exists when dismissal ends.
  std::weak_ptr<PresentationController> weakSelf = sharedAs<PresentationController>();
  std::weak_ptr<ViewController> weakPresented = presented;
  presented->dismiss(true, [weakSelf, weakPresented] {
    auto self = weakSelf.lock();
    if (self) {
      if (auto d = self->delegate()) d->presentationControllerDidDismiss(*self);
    }
    if (auto p = weakPresented.lock()) p->didDismissByTapOutside();
  });
  return true;
}

// --- popovers

void PopoverView::setArrow(unsigned direction, Point tip) {
  // Identical arrows post no notice, so repeated layouts with the same result stay quiet.
  if (direction == arrowDirection_ && tip == arrowTip_) return;
  arrowDirection_ = direction;
  arrowTip_ = tip;
  didChange("arrow");
}

std::optional<Rect> PopoverPresentationController::anchorRectInWindow() const {
  if (auto item = barButtonItem()) {
    // A bar item whose view is outside any window falls through to the source view.
    if (auto view = item->view(); view && view->window()) return view->convertRectToView(view->bounds(), nullptr);
  }
  if (auto view = sourceView(); view && view->window()) return view->convertRectToView(sourceRect_, nullptr);
  return std::nullopt;
}

void PopoverPresentationController::installInWindow(const std::shared_ptr<Window>& window,
                                                    const std::shared_ptr<ViewController>& presenting,
                                                    ModalPresentationStyle shown) {
  // A popover adapted to another style uses the plain layout, with its arrow reset so
  // arrowDirection reads Unknown.
  if (shown != ModalPresentationStyle::Popover) {
    arrowDirection_ = PopoverArrowDirectionUnknown;
    PresentationController::installInWindow(window, presenting, shown);
    return;
  }
  presenting_ = presenting;
  shownStyle_ = shown;
  container_ = std::make_shared<PresentationContainerView>(sharedAs<PresentationController>());
  auto popover = std::make_shared<PopoverView>();
  popover->setClipsToBounds(true);
  popover->setCornerRadius(13);
  auto presentedView = presentedViewController()->view();
  popover->addSubview(presentedView);
  // content_ is the popover view, so layout frames the popover and then sizes the presented view
  // inside it.
  content_ = popover;
  container_->addSubview(content_);
  window->addSubview(container_);
  layoutPresentation();
}

Rect PopoverPresentationController::frameOfPresentedViewInContainerView() {
  if (shownStyle_ != ModalPresentationStyle::Popover) return PresentationController::frameOfPresentedViewInContainerView();
  if (!container_ || !content_) return {};
  auto presented = presentedViewController();
  Size size = presented ? presented->preferredContentSize() : Size{};
  if (size.width <= 0 || size.height <= 0) size = kDefaultContentSize;
  Rect area = container_->bounds();
  // Usable area: container bounds minus the window's safe-area insets, then 10 in from every side.
  if (auto window = container_->window()) area = area.inset(window->windowSafeAreaInsets());
  area = area.insetBy(kScreenMargin, kScreenMargin);

  std::optional<Rect> anchorInWindow = anchorRectInWindow();
  unsigned direction = PopoverArrowDirectionUnknown;
  Rect frame;
  Point tip;
  // Direction stays Unknown with no anchor or when none of the four side bits is permitted.
  if (!anchorInWindow || (permitted_ & PopoverArrowDirectionAny) == 0) {
    // No arrow: centred on the anchor (the area's middle without one), kept inside the area.
    Rect anchor = anchorInWindow ? container_->convertRectFromView(*anchorInWindow, nullptr) : area;
    double w = std::min(size.width, area.width()), h = std::min(size.height, area.height());
    // Capping w and h to the area keeps each clamp's upper bound at or above its lower one.
    frame = Rect::make(std::clamp(anchor.midX() - w / 2, area.minX(), area.maxX() - w),
                       std::clamp(anchor.midY() - h / 2, area.minY(), area.maxY() - h), w, h);
  } else {
    Rect anchor = container_->convertRectFromView(*anchorInWindow, nullptr);
    const double arrow = kArrowHeight;
    // Space between anchor and area edge on side d, minus the 13-long arrow: area bottom 758 and
    // anchor bottom 50 give 695 below for an Up arrow. Negative when the anchor is too close to
    // that edge.
    auto room = [&](unsigned d) {
      switch (d) {
        case PopoverArrowDirectionUp: return area.maxY() - anchor.maxY() - arrow;
        case PopoverArrowDirectionDown: return anchor.minY() - arrow - area.minY();
        case PopoverArrowDirectionLeft: return area.maxX() - anchor.maxX() - arrow;
        default: return anchor.minX() - arrow - area.minX();
      }
    };
    // Up and Down put the popover below or above the anchor, so they need its height; Left and
    // Right need its width.
    auto needed = [&](unsigned d) {
      return d == PopoverArrowDirectionUp || d == PopoverArrowDirectionDown ? size.height : size.width;
    };
    const unsigned order[] = {PopoverArrowDirectionUp, PopoverArrowDirectionDown, PopoverArrowDirectionLeft,
                              PopoverArrowDirectionRight};
    // The first permitted side where the content fits, else the permitted side with the most room.
    for (unsigned d : order) {
      // Fixed order Up, Down, Left, Right: with 695 of room and a 480 height, Up wins at once.
      if ((permitted_ & d) && room(d) >= needed(d)) {
        direction = d;
        break;
      }
    }
    if (direction == PopoverArrowDirectionUnknown) {
      double best = -1;
      for (unsigned d : order) {
        // Fallback picks the largest room-to-need ratio; max with 1 avoids dividing by zero.
        if ((permitted_ & d) && room(d) / std::max(needed(d), 1.0) > best) {
          best = room(d) / std::max(needed(d), 1.0);
          direction = d;
        }
      }
    }
    // Negative room becomes 0 so the height or width cut below never goes negative.
    double r = std::max(0.0, room(direction));
    if (direction == PopoverArrowDirectionUp || direction == PopoverArrowDirectionDown) {
      double w = std::min(size.width, area.width()), h = std::min(size.height, r);
      double x = std::clamp(anchor.midX() - w / 2, area.minX(), area.maxX() - w);
      // Up starts one arrow length below the anchor (50 + 13 = 63); Down ends one arrow length
      // above it.
      double y = direction == PopoverArrowDirectionUp ? anchor.maxY() + arrow : anchor.minY() - arrow - h;
      // The max keeps the clamp's bounds ordered when h exceeds the area height.
      y = std::clamp(y, area.minY(), std::max(area.minY(), area.maxY() - h));
      frame = Rect::make(x, y, w, h);
      // Tip in popover coordinates at the anchor's middle: anchor midX 200 and x 40 give 160,-13
      // for Up, or 160 at h + 13 for Down.
      tip = direction == PopoverArrowDirectionUp ? Point{anchor.midX() - x, -arrow} : Point{anchor.midX() - x, h + arrow};
    } else {
      double w = std::min(size.width, r), h = std::min(size.height, area.height());
      double y = std::clamp(anchor.midY() - h / 2, area.minY(), area.maxY() - h);
      double x = direction == PopoverArrowDirectionLeft ? anchor.maxX() + arrow : anchor.minX() - arrow - w;
      x = std::clamp(x, area.minX(), std::max(area.minX(), area.maxX() - w));
      frame = Rect::make(x, y, w, h);
      tip = direction == PopoverArrowDirectionLeft ? Point{-arrow, anchor.midY() - y} : Point{w + arrow, anchor.midY() - y};
    }
  }
  arrowDirection_ = direction;
  content_->setFrame(frame);
  if (auto popover = std::dynamic_pointer_cast<PopoverView>(content_)) popover->setArrow(direction, tip);
  // The presented view fills the popover from its origin, so shrinking the popover shrinks it too.
  if (presented && presented->isViewLoaded()) presented->view()->setFrame(Rect{{0, 0}, frame.size});
  return frame;
}

}  // namespace ui
