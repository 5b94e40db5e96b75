#pragma once
// A screen controller: owns a view loaded on demand, goes through the appearance life cycle with
// each "will" paired with its "did", holds children, a title, a navigation item and toolbar items,
// presents and dismisses other controllers (completions on a later turn), and sees the traits of
// where it is shown.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/bar_button_item.h"
#include "platform/ui/geometry.h"
#include "platform/ui/presentation_style.h"
#include "platform/ui/responder.h"
#include "platform/ui/trait_collection.h"

namespace ui {

class NavigationController;
class NavigationItem;
class PopoverPresentationController;
class PresentationController;
class TabBarController;
class TabBarItem;
class View;
class Window;

enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

class ViewController : public Responder {
 public:
  static std::shared_ptr<ViewController> init();
  ViewController();
  ~ViewController() override;

  std::string className() const override { return "UIViewController"; }

  // --- the view
  // Loads it on first use: loadView, then viewDidLoad.
  std::shared_ptr<View> view();
  const std::shared_ptr<View>& viewIfLoaded() const { return view_; }
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view);
  void loadViewIfNeeded() { view(); }
  // Makes a plain view; an override sets its own with setView.
  virtual void loadView();
  virtual void viewDidLoad() {}

  // --- appearance (each will is paired with its did)
  virtual void viewWillAppear(bool animated) {}
  virtual void viewDidAppear(bool animated) {}
  virtual void viewWillDisappear(bool animated) {}
  virtual void viewDidDisappear(bool animated) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  // Containers drive their children with these; the children whose views are in this controller's
  // view follow automatically.
  void beginAppearanceTransition(bool isAppearing, bool animated);
  void endAppearanceTransition();
  AppearanceState appearanceState() const { return appearance_; }
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }

  // --- children
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
  // Calls willMoveToParentViewController; the caller adds the view and calls didMove...
  void addChildViewController(const std::shared_ptr<ViewController>& child);
  // The caller calls willMove...(nullptr) first; this calls didMoveToParentViewController(nullptr).
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(const std::shared_ptr<ViewController>& parent) {}
  virtual void didMoveToParentViewController(const std::shared_ptr<ViewController>& parent) {}
  // The nearest navigation controller among the ancestors; none outside a navigation stack.
  std::shared_ptr<NavigationController> navigationController() const;

  // --- title, bar items, editing
  const std::string& title() const { return title_; }
  // Also the navigation item's title.
  virtual void setTitle(std::string title);
  const std::shared_ptr<NavigationItem>& navigationItem();
  const std::vector<std::shared_ptr<BarButtonItem>>& toolbarItems() const { return toolbarItems_; }
  void setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated);
  // An Edit item that toggles editing, titled by the state.
  std::shared_ptr<BarButtonItem> editButtonItem();
  Size preferredContentSize() const { return preferredContentSize_; }
  void setPreferredContentSize(Size size);
  // What stands for this controller in a tab bar: made on first use with the title, which setTitle
  // keeps up to date.
  const std::shared_ptr<TabBarItem>& tabBarItem();
  void setTabBarItem(std::shared_ptr<TabBarItem> item);
  // The nearest tab bar controller among the ancestors; none outside one.
  std::shared_ptr<TabBarController> tabBarController() const;

  // --- presentation
  // Presents the controller from this one's presentation context (its topmost parent, or for the
  // current-context styles the nearest one that defines a context). Refused, as the platform does,
  // when that context is already presenting, the controller is already presented, or this one is in
  // no window. While the context's presentation is being dismissed, the first controller asked for is
  // presented once that dismissal ends: the desktop takes clicks during a transition that a phone's
  // animation holds back, and a click on a button that presents must not be lost for it. The
  // completion runs after the transition, on a later turn.
  void present(const std::shared_ptr<ViewController>& controller, bool animated, std::function<void()> completion = nullptr);
  // Dismisses what this controller (or, for a child, its nearest presenting ancestor) presented, with
  // everything above it; or this controller's presentation when it presents nothing but was presented. The completion runs on a later turn in every case.
  void dismiss(bool animated, std::function<void()> completion = nullptr);
  // What this controller presented, or for a child what its nearest presenting ancestor presented.
  std::shared_ptr<ViewController> presentedViewController() const;
  // The controller that presented this one, or for a child (a screen in a presented navigation stack)
  // the one that presented its nearest presented ancestor, so that a child can dismiss its container.
  std::shared_ptr<ViewController> presentingViewController() const;
  ModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style);
  ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle style) { setProperty(transitionStyle_, style, "modalTransitionStyle"); }
  // The presentation controller of the current or next presentation, made for the style.
  std::shared_ptr<PresentationController> presentationController();
  // Only with the popover style.
  std::shared_ptr<PopoverPresentationController> popoverPresentationController();
  bool definesPresentationContext() const { return definesPresentationContext_; }
  void setDefinesPresentationContext(bool defines) { definesPresentationContext_ = defines; }
  // The user dismissed this controller with a tap outside its popover (after the dismissal).
  virtual void didDismissByTapOutside() {}
  // The style a popover or sheet of this controller takes in a compact width, unless the
  // presentation's delegate chooses.
  virtual ModalPresentationStyle adaptivePresentationStyleForCompactWidth() const { return ModalPresentationStyle::FullScreen; }

  // --- traits
  virtual TraitCollection traitCollection() const;
  virtual void traitCollectionDidChange(const std::optional<TraitCollection>& previous) {}
  UserInterfaceStyle overrideUserInterfaceStyle() const { return overrideStyle_; }
  void setOverrideUserInterfaceStyle(UserInterfaceStyle style);
  // Tells this controller of a trait change since it last heard (its view's update calls it).
  void updateTraitsIfNeeded();

  std::shared_ptr<Responder> nextResponder() const override;
  std::shared_ptr<Window> responderWindow() const override;

 private:
  friend class View;
  friend class Window;
  friend class PresentationController;
  // The view entered or left a window: a child of an appeared parent appears or disappears with it.
  void viewDidMoveToWindow(bool inWindow);
  std::shared_ptr<ViewController> presentationContextFor(ModalPresentationStyle style);
  void finishDismissal(const std::vector<std::shared_ptr<ViewController>>& chain, bool presenterReappears,
                       std::function<void()> completion);

  std::shared_ptr<View> view_;
  AppearanceState appearance_ = AppearanceState::Disappeared;
  bool transitionAnimated_ = false;
  bool beingPresented_ = false, beingDismissed_ = false;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::weak_ptr<ViewController> parent_;
  std::string title_;
  std::shared_ptr<NavigationItem> navigationItem_;
  std::vector<std::shared_ptr<BarButtonItem>> toolbarItems_;
  bool editing_ = false;
  std::shared_ptr<BarButtonItem> editButtonItem_;
  Size preferredContentSize_;
  std::shared_ptr<TabBarItem> tabBarItem_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  std::function<void()> presentAfterDismissal_;  // asked for while presented_ was being dismissed
  ModalPresentationStyle modalStyle_ = ModalPresentationStyle::Automatic;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
  std::shared_ptr<PresentationController> presentationController_;
  bool definesPresentationContext_ = false;
  UserInterfaceStyle overrideStyle_ = UserInterfaceStyle::Unspecified;
  std::optional<TraitCollection> deliveredTraits_;
};

}  // namespace ui
