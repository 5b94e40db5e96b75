#pragma once
// A stack of screens shown one at a time: the top screen's view fills the space between a navigation
// bar (showing the stack's navigation items, with a back button) and a toolbar (showing the top
// screen's toolbar items, hidden until asked for). Pushes and pops move the screens through their
// appearance life cycle and their parent, animated when asked; both bars can be hidden and shown,
// animated. Every change reaches the presenter through the change notice of the views involved.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/navigation_bar.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/view_controller.h"

namespace ui {

class NavigationController;

class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  virtual void navigationControllerWillShowViewController(NavigationController&, ViewController&, bool animated) {}
  virtual void navigationControllerDidShowViewController(NavigationController&, ViewController&, bool animated) {}
};

class NavigationController : public ViewController, public NavigationBarDelegate {
 public:
  // How long a push or pop, and a bar hidden or shown, take when animated.
  static constexpr double kTransitionDuration = 0.35;
  static constexpr double kBarTransitionDuration = 0.2;

  static std::shared_ptr<NavigationController> initWithRootViewController(std::shared_ptr<ViewController> root);
  NavigationController();
  ~NavigationController() override;
  std::string className() const override { return "UINavigationController"; }

  // The stack, root first.
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  // Replaces the stack; a controller already elsewhere in a container moves here. Controllers given
  // twice are kept once.
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
  std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
  // What the user sees: a controller presented over this one, else the top one.
  std::shared_ptr<ViewController> visibleViewController() const;

  void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  // The popped controller; none at the root (the root is never popped).
  std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  // The popped controllers, bottom first; empty when the controller is not in the stack or on top.
  std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& controller,
                                                                   bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);

  const std::shared_ptr<NavigationBar>& navigationBar();
  bool isNavigationBarHidden() const { return navigationBarHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);
  // The bar of the top controller's toolbar items; hidden at first.
  const std::shared_ptr<Toolbar>& toolbar();
  bool isToolbarHidden() const { return toolbarHidden_; }
  void setToolbarHidden(bool hidden, bool animated = false);
  // Whether a swipe hides the bars; the desktop has no such swipe, so the flag is only kept.
  bool hidesBarsOnSwipe() const { return hidesBarsOnSwipe_; }
  void setHidesBarsOnSwipe(bool hides) { setProperty(hidesBarsOnSwipe_, hides, "hidesBarsOnSwipe"); }

  std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  // Where the top controller's view lies: between the shown bars.
  Rect contentFrame();

  void loadView() override;
  void navigationBarDidTapBackButton(NavigationBar& bar) override;

 private:
  class ContainerView;
  void transitionTo(std::vector<std::shared_ptr<ViewController>> stack, bool animated);
  void finishPendingTransition();
  void showTopToolbarItems(bool animated);
  void layoutBarsAndContent();
  bool isShown() const;

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> navigationBar_;
  std::shared_ptr<Toolbar> toolbar_;
  bool navigationBarHidden_ = false;
  bool toolbarHidden_ = true;
  bool hidesBarsOnSwipe_ = false;
  std::weak_ptr<NavigationControllerDelegate> delegate_;
  // The end of a push or pop under way (its views and appearance callbacks); run early when the
  // next one begins.
  std::function<void()> pendingTransition_;
  std::uint64_t transitionGeneration_ = 0;
  Observation topToolbarItems_;
};

}  // namespace ui
