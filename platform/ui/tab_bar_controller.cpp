/*
 * Manages a list of child screens with one selected. The selected screen's view fills the area
 * above a tab bar pinned to the bottom. The tab bar is created lazily with this controller as its
 * delegate, so taps come back through tabBarShouldSelectItem and tabBarDidSelectItem. All
 * selection changes go through select, which keeps the bar's item in step, swaps the child views
 * and drives the appearance transitions. The controller must be owned by a shared pointer, since
 * several methods call sharedAs.
 */
#include "platform/ui/tab_bar_controller.h"

#include <algorithm>

namespace ui {

// The controller's view: lays out the bar and the selected screen's view whenever it is laid out.
class TabBarController::ContainerView : public View {
 public:
  // Holds the owner weakly, so the view does not keep its controller alive.
  explicit ContainerView(std::weak_ptr<TabBarController> owner) : owner_(std::move(owner)) {}
  std::string className() const override { return "UILayoutContainerView"; }
  void layoutSubviews() override {
    if (auto owner = owner_.lock()) owner->layoutBarAndContent();
  }

 private:
  std::weak_ptr<TabBarController> owner_;
};

// Walks up the parent chain and returns the nearest ancestor that is a tab bar controller.
std::shared_ptr<TabBarController> ViewController::tabBarController() const {
  for (auto parent = parentViewController(); parent; parent = parent->parentViewController())
    if (auto tabs = std::dynamic_pointer_cast<TabBarController>(parent)) return tabs;
  return nullptr;
}

std::shared_ptr<TabBarController> TabBarController::init() { return std::make_shared<TabBarController>(); }

const std::shared_ptr<TabBar>& TabBarController::tabBar() {
  if (!tabBar_) {
    tabBar_ = std::make_shared<TabBar>();
    // The delegate is held weakly by the bar, pointing back at this controller.
    tabBar_->setDelegate(std::static_pointer_cast<TabBarDelegate>(sharedAs<TabBarController>()));
  }
  return tabBar_;
}

// --- the screens

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool) {
  std::vector<std::shared_ptr<ViewController>> screens;
  for (auto& c : controllers)
    if (c && c.get() != this && std::find(screens.begin(), screens.end(), c) == screens.end()) screens.push_back(std::move(c));
  std::vector<std::shared_ptr<ViewController>> added, removed;
  for (const auto& c : screens)
    if (std::find(controllers_.begin(), controllers_.end(), c) == controllers_.end()) added.push_back(c);
  for (const auto& c : controllers_)
    if (std::find(screens.begin(), screens.end(), c) == screens.end()) removed.push_back(c);

  // The old index is taken before the list is replaced, so a lost selection can fall back to the
  // same position.
  const auto previousIndex = selectedIndex();
  for (const auto& c : added) addChildViewController(c);
  for (const auto& c : removed) c->willMoveToParentViewController(nullptr);
  controllers_ = std::move(screens);
  didChange("viewControllers");
  updateTabBarItems();

  std::shared_ptr<ViewController> next;
  // Choice of the next selection. Example: old list [A, B, C] with C selected, new list [A, D, E]:
  // C is gone and index 2 is still in range, so E is chosen. An empty list selects none.
  if (selected_ && std::find(controllers_.begin(), controllers_.end(), selected_) != controllers_.end()) next = selected_;
  else if (previousIndex && *previousIndex < controllers_.size()) next = controllers_[*previousIndex];
  else if (!controllers_.empty()) next = controllers_.front();
  select(next);

  auto self = sharedAs<TabBarController>();
  // Only removed screens still parented here are detached. Added screens hear of their move only
  // after they have been given their place and the selection is settled.
  for (const auto& c : removed)
    if (c->parentViewController() == self) c->removeFromParentViewController();
  for (const auto& c : added) c->didMoveToParentViewController(self);
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& controller) {
  if (std::find(controllers_.begin(), controllers_.end(), controller) != controllers_.end()) select(controller);
}

std::optional<std::size_t> TabBarController::selectedIndex() const {
  auto it = std::find(controllers_.begin(), controllers_.end(), selected_);
  if (it == controllers_.end()) return std::nullopt;
  return static_cast<std::size_t>(it - controllers_.begin());
}

void TabBarController::setSelectedIndex(std::size_t index) {
  if (index < controllers_.size()) select(controllers_[index]);
}

void TabBarController::select(const std::shared_ptr<ViewController>& controller) {
  // The bar's item is set even when the controller is unchanged, so it catches a replaced tab bar
  // item.
  tabBar()->setSelectedItem(controller ? controller->tabBarItem() : nullptr);
  if (controller == selected_) return;
  const auto old = selected_;
  selected_ = controller;
  didChange("selectedViewController");
  if (!isViewLoaded()) return;

  // While this controller is appearing, its own end of the transition ends the children's.
  const bool appeared = appearanceState() == AppearanceState::Appeared;
  const bool shown = appeared || appearanceState() == AppearanceState::Appearing;
  if (shown) {
    // The transitions begin only while this controller is on screen or coming on screen.
    if (old) old->beginAppearanceTransition(false, false);
    if (controller) controller->beginAppearanceTransition(true, false);
  }
  if (old)
    if (auto oldView = old->viewIfLoaded(); oldView && oldView->superview() == view()) oldView->removeFromSuperview();
  if (controller) {
    // The new view goes below the tab bar, so the bar stays on top.
    view()->insertSubviewBelowSubview(controller->view(), tabBar());
    layoutBarAndContent();
  }
  if (appeared) {
    if (old) old->endAppearanceTransition();
    if (controller) controller->endAppearanceTransition();
  }
}

// Observes each screen's tabBarItem. When one is replaced, the bar's items are rebuilt and the
// selected screen's current item is selected again.
void TabBarController::updateTabBarItems() {
  std::vector<std::shared_ptr<TabBarItem>> items;
  itemObservations_.clear();
  for (const auto& c : controllers_) {
    items.push_back(c->tabBarItem());
    itemObservations_.push_back(c->observe("tabBarItem", [this] {
      updateTabBarItems();
      tabBar()->setSelectedItem(selected_ ? selected_->tabBarItem() : nullptr);
    }));
  }
  tabBar()->setItems(std::move(items));
}

// Items are matched by identity, not by equal contents.
std::shared_ptr<ViewController> TabBarController::controllerForItem(const TabBarItem& item) const {
  for (const auto& c : controllers_)
    if (c->tabBarItem().get() == &item) return c;
  return nullptr;
}

// --- the user's taps

bool TabBarController::tabBarShouldSelectItem(TabBar&, TabBarItem& item) {
  auto controller = controllerForItem(item);
  // An item that belongs to no screen is refused. With no delegate, the tap is allowed.
  if (!controller) return false;
  auto d = delegate();
  return !d || d->tabBarControllerShouldSelectViewController(*this, *controller);
}

void TabBarController::tabBarDidSelectItem(TabBar&, TabBarItem& item) {
  auto controller = controllerForItem(item);
  if (!controller) return;
  select(controller);
  if (auto d = delegate()) d->tabBarControllerDidSelectViewController(*this, *controller);
}

// --- view and layout

void TabBarController::loadView() {
  setView(std::make_shared<ContainerView>(sharedAs<TabBarController>()));
  // The selected view is added before the bar, so the bar lies above it.
  if (selected_) view()->addSubview(selected_->view());
  view()->addSubview(tabBar());
}

Rect TabBarController::contentFrame() {
  if (!isViewLoaded()) return {};
  const Rect b = view()->bounds();
  // With the bar hidden, the content reaches the bottom of the bounds. Otherwise it stops at the
  // bar's top, and it is never of negative height.
  const double barTop = tabBar()->isHidden() ? b.maxY() : tabBar()->frame().minY();
  return Rect::make(b.minX(), b.minY(), b.width(), std::max(0.0, barTop - b.minY()));
}

void TabBarController::layoutBarAndContent() {
  if (!isViewLoaded()) return;
  const Rect b = view()->bounds();
  // Example: 390x844 bounds with a bottom safe inset of 34 give a bar 83 high at y 761, and
  // content of 390x761.
  const double height = TabBar::kHeight + view()->safeAreaInsets().bottom;
  tabBar()->setFrame(Rect::make(b.minX(), b.maxY() - height, b.width(), height));
  // The bar's frame is set first because contentFrame reads it. The content is resized only when
  // its view sits in this controller's view.
  if (selected_ && selected_->isViewLoaded() && selected_->view()->superview() == view())
    selected_->view()->setFrame(contentFrame());
}

}  // namespace ui
