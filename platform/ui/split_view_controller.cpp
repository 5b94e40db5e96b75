/*
 * Holds a primary and a secondary child controller and decides which of their views sit in its
 * container view: expanded, by the display mode (the secondary always, the primary unless
 * SecondaryOnly); collapsed in a compact horizontal size class, only the top column. Changes of
 * children, mode and collapse all end in updateShownColumns, which adds or removes the views, lays
 * them out and moves the display mode button to the right navigation item. The container calls
 * layoutColumns on each of its layouts through a weak owner.
 */
#include "platform/ui/split_view_controller.h"

#include <algorithm>

#include "platform/ui/image.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/view.h"

namespace ui {

// The controller's view: places the shown columns whenever it is laid out.
class SplitViewController::ContainerView : public View {
 public:
  // Weak, so the view the controller holds does not keep the controller alive.
  explicit ContainerView(std::weak_ptr<SplitViewController> owner) : owner_(std::move(owner)) {}
  std::string className() const override { return "UILayoutContainerView"; }
  void layoutSubviews() override {
    if (auto owner = owner_.lock()) owner->layoutColumns();
  }

 private:
  std::weak_ptr<SplitViewController> owner_;
};

std::shared_ptr<SplitViewController> SplitViewController::initWithStyle(SplitViewControllerStyle style) {
  return std::make_shared<SplitViewController>(style);
}

SplitViewController::SplitViewController(SplitViewControllerStyle style) : style_(style) {}

SplitViewController::~SplitViewController() {
  // Takes the display mode button off whichever navigation item still carries it.
  if (auto holder = buttonHolder_.lock(); holder && displayModeButtonItem_) {
    auto items = holder->leftBarButtonItems();
    items.erase(std::remove(items.begin(), items.end(), displayModeButtonItem_), items.end());
    holder->setLeftBarButtonItems(std::move(items));
  }
}

std::shared_ptr<ViewController> SplitViewController::viewControllerForColumn(SplitViewControllerColumn column) const {
  return column == SplitViewControllerColumn::Primary ? primary_ : secondary_;
}

void SplitViewController::setViewControllerForColumn(const std::shared_ptr<ViewController>& controller,
                                                     SplitViewControllerColumn column) {
  auto& held = slot(column);
  if (held == controller) return;
  // The old child is detached in order: told first, its view removed only if it sits in this
  // container, then removed as a child.
  if (auto old = std::exchange(held, nullptr)) {
    old->willMoveToParentViewController(nullptr);
    if (auto view = old->viewIfLoaded(); view && isViewLoaded() && view->superview() == viewIfLoaded())
      view->removeFromSuperview();
    old->removeFromParentViewController();
  }
  if (controller) {
    // Added as a child before being stored; its view is put in place by updateShownColumns below.
    addChildViewController(controller);
    held = controller;
    controller->didMoveToParentViewController(sharedAs<ViewController>());
  }
  didChange("viewControllers");
  updateShownColumns();
}

void SplitViewController::setPreferredPrimaryColumnWidth(double width) {
  // Negative widths become 0; relayout only on a change and with a loaded view.
  if (setProperty(primaryWidth_, std::max(0.0, width), "preferredPrimaryColumnWidth") && isViewLoaded())
    view()->setNeedsLayout();
}

void SplitViewController::setPreferredDisplayMode(SplitViewControllerDisplayMode mode) {
  if (!setProperty(preferredMode_, mode, "preferredDisplayMode")) return;
  // While collapsed the mode is left alone; updateCollapsed applies the preferred mode when
  // expanding.
  if (!collapsed_) setDisplayMode(resolvedPreferredMode());
}

SplitViewControllerDisplayMode SplitViewController::resolvedPreferredMode() const {
  // Automatic resolves to OneBesideSecondary.
  return preferredMode_ == SplitViewControllerDisplayMode::Automatic ? SplitViewControllerDisplayMode::OneBesideSecondary
                                                                     : preferredMode_;
}

void SplitViewController::setDisplayMode(SplitViewControllerDisplayMode mode) {
  if (mode == displayMode_) return;
  // The delegate hears the new mode before it is stored.
  if (auto d = delegate()) d->splitViewControllerWillChangeToDisplayMode(*this, mode);
  setProperty(displayMode_, mode, "displayMode");
  updateShownColumns();
}

bool SplitViewController::isColumnShown(SplitViewControllerColumn column) const {
  auto controller = viewControllerForColumn(column);
  auto view = controller ? controller->viewIfLoaded() : nullptr;
  // Shown means the column's view is loaded and is a direct subview of the loaded container.
  return view && isViewLoaded() && view->superview() == viewIfLoaded();
}

void SplitViewController::showColumn(SplitViewControllerColumn column) {
  // Remembered as the proposed top column for the next collapse.
  lastShown_ = column;
  if (collapsed_) {
    if (setProperty(topColumn_, column, "topColumn")) updateShownColumns();
    return;
  }
  if (column == SplitViewControllerColumn::Primary && displayMode_ == SplitViewControllerDisplayMode::SecondaryOnly) {
    // Showing a hidden primary overlays it only when OneOverSecondary is preferred, else places it
    // beside; showing the secondary while the primary is overlaid hides the primary.
    setDisplayMode(preferredMode_ == SplitViewControllerDisplayMode::OneOverSecondary
                       ? SplitViewControllerDisplayMode::OneOverSecondary
                       : SplitViewControllerDisplayMode::OneBesideSecondary);
  } else if (column == SplitViewControllerColumn::Secondary &&
             displayMode_ == SplitViewControllerDisplayMode::OneOverSecondary) {
    setDisplayMode(SplitViewControllerDisplayMode::SecondaryOnly);
  }
}

void SplitViewController::hideColumn(SplitViewControllerColumn column) {
  if (collapsed_) {
    // Hiding the top column while collapsed shows the other one; hiding the other does nothing.
    if (column == topColumn_)
      showColumn(column == SplitViewControllerColumn::Primary ? SplitViewControllerColumn::Secondary
                                                              : SplitViewControllerColumn::Primary);
    return;
  }
  // The secondary column of a double-column split view is always shown while it is expanded.
  if (column == SplitViewControllerColumn::Primary) setDisplayMode(SplitViewControllerDisplayMode::SecondaryOnly);
}

const std::shared_ptr<BarButtonItem>& SplitViewController::displayModeButtonItem() {
  if (!displayModeButtonItem_) {
    std::weak_ptr<SplitViewController> weak = sharedAs<SplitViewController>();
    // Created on first request; the callback holds the controller weakly. A tap shows a hidden
    // primary, else when collapsed switches to the secondary, else hides the primary.
    displayModeButtonItem_ = BarButtonItem::initWithImage(
        Image::systemImageNamed("sidebar.left"), BarButtonItemStyle::Plain, TargetAction::callback([weak](const auto&) {
          auto self = weak.lock();
          if (!self) return;
          if (!self->isColumnShown(SplitViewControllerColumn::Primary)) self->showColumn(SplitViewControllerColumn::Primary);
          else if (self->collapsed_) self->showColumn(SplitViewControllerColumn::Secondary);
          else self->hideColumn(SplitViewControllerColumn::Primary);
        }));
  }
  return displayModeButtonItem_;
}

// --- collapsing

void SplitViewController::traitCollectionDidChange(const std::optional<TraitCollection>&) { updateCollapsed(); }

void SplitViewController::updateCollapsed() {
  // Without a loaded view in a window nothing changes.
  if (!isViewLoaded() || !view()->window()) return;
  const bool compact = traitCollection().horizontalSizeClass == UserInterfaceSizeClass::Compact;
  if (compact == collapsed_) return;
  if (compact) {
    // Asked while the expanded display mode still holds, so the delegate can tell an overlaid
    // primary column from one beside the secondary.
    SplitViewControllerColumn top = lastShown_;
    // The delegate may choose another top column than the last one shown.
    if (auto d = delegate()) top = d->splitViewControllerTopColumnForCollapsingToProposedTopColumn(*this, lastShown_);
    setProperty(topColumn_, top, "topColumn");
    setProperty(collapsed_, true, "collapsed");
  } else {
    setProperty(collapsed_, false, "collapsed");
    // Expanding sets the resolved preferred mode directly, without the delegate's will-change
    // call.
    displayMode_ = resolvedPreferredMode();
    didChange("displayMode");
  }
  updateShownColumns();
}

// --- the view

void SplitViewController::loadView() {
  setView(std::make_shared<ContainerView>(sharedAs<SplitViewController>()));
  updateShownColumns();
}

void SplitViewController::updateShownColumns() {
  if (!isViewLoaded()) return;
  auto container = view();
  bool showsPrimary, showsSecondary;
  if (collapsed_) {
    showsPrimary = topColumn_ == SplitViewControllerColumn::Primary;
    showsSecondary = !showsPrimary;
  } else {
    showsPrimary = displayMode_ != SplitViewControllerDisplayMode::SecondaryOnly;
    showsSecondary = true;
  }
  // The secondary column lies at the bottom, the primary above it (over it when overlaid).
  for (auto [controller, shows] : {std::pair{secondary_, showsSecondary}, std::pair{primary_, showsPrimary}}) {
    // The secondary is inserted at index 0 to stay beneath; the primary is appended on top.
    if (!controller) continue;
    const bool inside = controller->viewIfLoaded() && controller->viewIfLoaded()->superview() == container;
    if (shows && !inside) {
      if (controller == secondary_) container->insertSubviewAtIndex(controller->view(), 0);
      else container->addSubview(controller->view());
    } else if (!shows && inside) {
      controller->view()->removeFromSuperview();
    }
  }
  layoutColumns();
  updateDisplayModeButton();
}

void SplitViewController::layoutColumns() {
  if (!isViewLoaded()) return;
  const Rect b = view()->bounds();
  // The primary column is never wider than the container.
  const double primaryWidth = std::min(primaryWidth_, b.width());
  // Only an expanded OneBesideSecondary narrows the secondary, e.g. bounds 1000, primary 320:
  // secondary at 320, 680 wide; otherwise it fills the bounds, under an overlaid primary.
  const bool beside = !collapsed_ && displayMode_ == SplitViewControllerDisplayMode::OneBesideSecondary;
  if (isColumnShown(SplitViewControllerColumn::Primary))
    primary_->view()->setFrame(collapsed_ ? b : Rect::make(b.minX(), b.minY(), primaryWidth, b.height()));
  if (isColumnShown(SplitViewControllerColumn::Secondary))
    secondary_->view()->setFrame(beside ? Rect::make(b.minX() + primaryWidth, b.minY(), b.width() - primaryWidth, b.height())
                                        : b);
}

void SplitViewController::updateDisplayModeButton() {
  // The navigation item on which the secondary column shows its bar: its stack's root screen's.
  std::shared_ptr<NavigationItem> holder;
  if (auto stack = std::dynamic_pointer_cast<NavigationController>(secondary_); stack && !stack->viewControllers().empty())
    holder = stack->viewControllers().front()->navigationItem();
  else if (secondary_)
    holder = secondary_->navigationItem();
  // Offered only with a primary to show, an item to hold the button, and the primary hidden.
  const bool offered = primary_ && holder && !isColumnShown(SplitViewControllerColumn::Primary);

  auto without = [this](NavigationItem& item) {
    auto items = item.leftBarButtonItems();
    items.erase(std::remove(items.begin(), items.end(), displayModeButtonItem_), items.end());
    item.setLeftBarButtonItems(std::move(items));
  };
  // Taken off the previous holder when the holder changes or the button is no longer offered.
  if (auto old = buttonHolder_.lock(); old && (old != holder || !offered) && displayModeButtonItem_) without(*old);
  buttonHolder_.reset();
  if (!offered) return;
  const auto& button = displayModeButtonItem();
  auto items = holder->leftBarButtonItems();
  // Put first among the left items, and only once.
  if (std::find(items.begin(), items.end(), button) == items.end()) {
    items.insert(items.begin(), button);
    holder->setLeftBarButtonItems(std::move(items));
  }
  buttonHolder_ = holder;
}

}  // namespace ui
