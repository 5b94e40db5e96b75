/*
 * Keeps a stack of child controllers and mirrors it into the navigation bar's items, the toolbar's
 * items and the container view's subviews. Every stack change goes through transitionTo, which
 * diffs the old and new stacks. It starts the parent and appearance callbacks at once and stores
 * their matching ends in pendingTransition_. That stored tail runs right away when not animated,
 * when the animation completes, or at the start of the next transition, whichever comes first. The
 * bars are created on first use, and layoutBarsAndContent places them around the top view whenever
 * the container lays out.
 */
#include "platform/ui/navigation_controller.h"

#include <algorithm>

#include "platform/ui/animation.h"

namespace ui {

// The controller's view: lays out the bars and the top controller's view whenever it is laid out.
class NavigationController::ContainerView : public View {
 public:
  // The controller is held weakly; once it is gone, layout does nothing.
  explicit ContainerView(std::weak_ptr<NavigationController> owner) : owner_(std::move(owner)) {}
  std::string className() const override { return "UILayoutContainerView"; }
  void layoutSubviews() override {
    if (auto owner = owner_.lock()) owner->layoutBarsAndContent();
  }

 private:
  std::weak_ptr<NavigationController> owner_;
};

// The walk starts at the parent, so a navigation controller gets its enclosing navigation
// controller, or null, and never itself.
std::shared_ptr<NavigationController> ViewController::navigationController() const {
  for (auto parent = parentViewController(); parent; parent = parent->parentViewController())
    if (auto navigation = std::dynamic_pointer_cast<NavigationController>(parent)) return navigation;
  return nullptr;
}

std::shared_ptr<NavigationController> NavigationController::initWithRootViewController(std::shared_ptr<ViewController> root) {
  auto controller = std::make_shared<NavigationController>();
  // A null root leaves the stack empty.
  if (root) controller->setViewControllers({std::move(root)}, false);
  return controller;
}

NavigationController::NavigationController() = default;
NavigationController::~NavigationController() = default;

const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() {
  if (!navigationBar_) {
    navigationBar_ = std::make_shared<NavigationBar>();
    // The bar reports back taps to this controller. It takes the hidden flag that may have been
    // set before it existed.
    navigationBar_->setDelegate(sharedAs<NavigationController>());
    navigationBar_->setHidden(navigationBarHidden_);
  }
  return navigationBar_;
}

const std::shared_ptr<Toolbar>& NavigationController::toolbar() {
  if (!toolbar_) {
    toolbar_ = std::make_shared<Toolbar>();
    // toolbarHidden_ starts true, so a new toolbar starts hidden.
    toolbar_->setHidden(toolbarHidden_);
  }
  return toolbar_;
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  if (auto presented = presentedViewController()) return presented;
  return topViewController();
}

// --- the stack

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
  // A null controller, or one already anywhere in the stack, is ignored. The stack is copied so
  // that transitionTo can diff the old stack against the new one.
  if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
  auto stack = stack_;
  stack.push_back(controller);
  transitionTo(std::move(stack), animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  // The root is never popped: with zero or one controller nothing changes and null is returned.
  if (stack_.size() < 2) return nullptr;
  auto popped = stack_.back();
  transitionTo({stack_.begin(), stack_.end() - 1}, animated);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
  auto it = std::find(stack_.begin(), stack_.end(), controller);
  // If the controller is absent or already on top, nothing changes. Example: popping [A,B,C] to A
  // returns [B,C] and leaves [A].
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
  transitionTo({stack_.begin(), it + 1}, animated);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
  // front() needs a non-empty stack.
  if (stack_.empty()) return {};
  return popToViewController(stack_.front(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
  std::vector<std::shared_ptr<ViewController>> stack;
  // Nulls, this controller and repeats are dropped, and the first occurrence is kept. Example:
  // [A,null,B,A] becomes [A,B].
  for (auto& controller : controllers)
    if (controller && controller.get() != this && std::find(stack.begin(), stack.end(), controller) == stack.end())
      stack.push_back(std::move(controller));
  transitionTo(std::move(stack), animated);
}

bool NavigationController::isShown() const {
  // Appearing counts as shown, so a push made while this controller is still appearing sends
  // appearance calls too.
  return isViewLoaded() &&
         (appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing);
}

void NavigationController::transitionTo(std::vector<std::shared_ptr<ViewController>> stack, bool animated) {
  // The previous transition's tail runs first, so its removals and parent callbacks finish before
  // the stacks are diffed.
  finishPendingTransition();
  auto self = sharedAs<NavigationController>();
  const auto oldTop = topViewController();
  std::vector<std::shared_ptr<ViewController>> added, removed;
  // Example: [A,B,C] to [A,D] adds D and removes B and C.
  for (const auto& c : stack)
    if (std::find(stack_.begin(), stack_.end(), c) == stack_.end()) added.push_back(c);
  for (const auto& c : stack_)
    if (std::find(stack.begin(), stack.end(), c) == stack.end()) removed.push_back(c);

  for (const auto& c : added) addChildViewController(c);
  // Each willMove(nullptr) here is matched by removeFromParentViewController in the tail. Each add
  // is matched by didMoveToParentViewController there.
  for (const auto& c : removed) c->willMoveToParentViewController(nullptr);
  stack_ = std::move(stack);
  didChange("viewControllers");

  const auto newTop = topViewController();
  const bool topChanges = newTop != oldTop;
  const bool shown = isShown();
  // An animation runs only when asked for, when the controller is on screen and when the top
  // changes. Replacing controllers beneath the top is never animated.
  animated = animated && shown && topChanges;
  std::vector<std::shared_ptr<NavigationItem>> items;
  // The bar gets the items of the whole stack, so its back item is always the item of the
  // controller beneath the top.
  for (const auto& c : stack_) items.push_back(c->navigationItem());
  navigationBar()->setItems(std::move(items), animated);
  showTopToolbarItems(animated);

  if (isViewLoaded() && topChanges) {
    if (shown) {
      if (oldTop) oldTop->beginAppearanceTransition(false, animated);
      if (newTop) newTop->beginAppearanceTransition(true, animated);
    }
    if (newTop) {
      if (auto d = delegate()) d->navigationControllerWillShowViewController(*this, *newTop, animated);
      // The new view goes below the navigation bar, and so below the toolbar added after it in
      // loadView. The old top's view stays until the tail removes it, so both views exist during
      // the animation.
      view()->insertSubviewBelowSubview(newTop->view(), navigationBar());
      layoutBarsAndContent();
    }
  }

  std::weak_ptr<NavigationController> weak = self;
  const bool viewLoaded = isViewLoaded();
  // The tail captures the values of this moment and holds the controller weakly, so a pending tail
  // does not keep it alive.
  pendingTransition_ = [weak, oldTop, newTop, added, removed, shown, topChanges, viewLoaded, animated] {
    auto self = weak.lock();
    if (!self) return;
    // The old view is removed only while its controller is off top and the view is still a direct
    // child of the container.
    if (topChanges && oldTop && oldTop != self->topViewController()) {
      if (auto oldView = oldTop->viewIfLoaded(); oldView && oldView->superview() == self->viewIfLoaded())
        oldView->removeFromSuperview();
    }
    if (shown && topChanges) {
      if (oldTop) oldTop->endAppearanceTransition();
      if (newTop) newTop->endAppearanceTransition();
    }
    // A controller that some other parent took over in the meantime is left with that parent.
    for (const auto& c : removed)
      if (c->parentViewController() == self) c->removeFromParentViewController();
    for (const auto& c : added) c->didMoveToParentViewController(self);
    // The did-show call is sent under the same conditions as the will-show call.
    if (viewLoaded && topChanges && newTop)
      if (auto d = self->delegate()) d->navigationControllerDidShowViewController(*self, *newTop, animated);
  };
  if (!animated) {
    finishPendingTransition();
    return;
  }
  // The completion finishes this transition only: a later one has finished it already.
  const std::uint64_t generation = ++transitionGeneration_;
  // The animation block is empty; only the completion matters. Example: a push (generation 1) is
  // followed by a pop within the duration (generation 2), whose start already ran the push's tail.
  // The push's completion then sees 2 and does nothing.
  animate(kTransitionDuration, nullptr, [weak, generation](bool) {
    auto self = weak.lock();
    if (self && self->transitionGeneration_ == generation) self->finishPendingTransition();
  });
}

void NavigationController::finishPendingTransition() {
  // The tail is taken out and cleared before it runs. A transition started from inside it, such as
  // a delegate pushing, then cannot run it twice and can store its own.
  auto finish = std::move(pendingTransition_);
  pendingTransition_ = nullptr;
  if (finish) finish();
}

void NavigationController::showTopToolbarItems(bool animated) {
  auto top = topViewController();
  std::weak_ptr<ViewController> weakTop = top;
  // The new top's toolbarItems are observed, and later changes animate. Assigning replaces the
  // observation held for the previous top. The top is held weakly so the observer does not keep it
  // alive.
  topToolbarItems_ = top ? top->observe("toolbarItems",
                                        [this, weakTop] {
                                          if (auto t = weakTop.lock()) toolbar()->setItems(t->toolbarItems(), true);
                                        })
                         : Observation();
  toolbar()->setItems(top ? top->toolbarItems() : std::vector<std::shared_ptr<BarButtonItem>>{}, animated);
}

// A back tap pops one controller, animated.
void NavigationController::navigationBarDidTapBackButton(NavigationBar&) { popViewControllerAnimated(true); }

// --- bars and layout

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  // Setting the current value does nothing. Unanimated changes use a zero duration. Relayout moves
  // a hidden bar off the top edge.
  if (!setProperty(navigationBarHidden_, hidden, "navigationBarHidden")) return;
  animate(animated ? kBarTransitionDuration : 0, [this, hidden] {
    navigationBar()->setHidden(hidden);
    layoutBarsAndContent();
  });
}

void NavigationController::setToolbarHidden(bool hidden, bool animated) {
  if (!setProperty(toolbarHidden_, hidden, "toolbarHidden")) return;
  // Relayout moves a hidden toolbar just past the bottom edge.
  animate(animated ? kBarTransitionDuration : 0, [this, hidden] {
    toolbar()->setHidden(hidden);
    layoutBarsAndContent();
  });
}

void NavigationController::loadView() {
  // The add order sets the stacking: content at the bottom, then the navigation bar, then the
  // toolbar.
  setView(std::make_shared<ContainerView>(sharedAs<NavigationController>()));
  if (auto top = topViewController()) view()->addSubview(top->view());
  view()->addSubview(navigationBar());
  view()->addSubview(toolbar());
}

Rect NavigationController::contentFrame() {
  // The frame is empty until the view is loaded. It reads the bars' frames, so the bars must be
  // laid out first, as layoutBarsAndContent does.
  if (!isViewLoaded()) return {};
  const Rect b = view()->bounds();
  double top = b.minY(), bottom = b.maxY();
  if (!navigationBarHidden_) top = navigationBar()->frame().maxY();
  if (!toolbarHidden_) bottom = toolbar()->frame().minY();
  // The height is clamped at 0 when the bars overlap.
  return Rect::make(b.minX(), top, b.width(), std::max(0.0, bottom - top));
}

void NavigationController::layoutBarsAndContent() {
  if (!isViewLoaded()) return;
  const Rect b = view()->bounds();
  const EdgeInsets insets = view()->safeAreaInsets();
  // The height comes from the bar itself, so it covers a prompt or search bar. Example: with a top
  // inset of 20 and a height of 44, a shown bar sits at y 20 and a hidden one at y -24, just off
  // screen.
  const double barHeight = navigationBar()->sizeThatFits({b.width(), 0}).height;
  const double barTop = b.minY() + insets.top;
  navigationBar()->setFrame(Rect::make(b.minX(), navigationBarHidden_ ? barTop - barHeight : barTop, b.width(), barHeight));
  // The toolbar's height includes the bottom safe-area inset. When hidden, it starts exactly at
  // the bottom edge.
  const double toolbarHeight = Toolbar::kHeight + insets.bottom;
  toolbar()->setFrame(
      Rect::make(b.minX(), toolbarHidden_ ? b.maxY() : b.maxY() - toolbarHeight, b.width(), toolbarHeight));
  // Only a top view that is a direct child of the container is given the content frame.
  if (auto top = topViewController(); top && top->isViewLoaded() && top->view()->superview() == view())
    top->view()->setFrame(contentFrame());
}

}  // namespace ui
