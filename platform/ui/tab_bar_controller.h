#pragma once
// Screens side by side behind a tab bar: one of them, the selected one, fills the space above the bar
// and appears while the others stay out of view. The bar shows each screen's tab bar item. A tap on
// a tab asks the delegate whether to select its screen and tells it after; selecting in code tells
// nobody.
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/tab_bar.h"
#include "platform/ui/view_controller.h"

namespace ui {

class TabBarController;

class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  virtual bool tabBarControllerShouldSelectViewController(TabBarController&, ViewController&) { return true; }
  // After the user chose the screen's tab (also when it was selected already).
  virtual void tabBarControllerDidSelectViewController(TabBarController&, ViewController&) {}
};

class TabBarController : public ViewController, public TabBarDelegate {
 public:
  static std::shared_ptr<TabBarController> init();
  TabBarController() = default;
  std::string className() const override { return "UITabBarController"; }

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return controllers_; }
  // Replaces the screens (a screen given twice is kept once) and keeps the selected screen when it
  // is still among them, else the one at the selected index, else the first.
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);

  std::shared_ptr<ViewController> selectedViewController() const { return selected_; }
  // A screen that is not among the screens is ignored.
  void setSelectedViewController(const std::shared_ptr<ViewController>& controller);
  // None when there are no screens.
  std::optional<std::size_t> selectedIndex() const;
  // An index past the last screen is ignored.
  void setSelectedIndex(std::size_t index);

  const std::shared_ptr<TabBar>& tabBar();

  std::shared_ptr<TabBarControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  // Where the selected screen's view lies: above the bar.
  Rect contentFrame();

  void loadView() override;
  bool tabBarShouldSelectItem(TabBar& bar, TabBarItem& item) override;
  void tabBarDidSelectItem(TabBar& bar, TabBarItem& item) override;

 private:
  class ContainerView;
  void select(const std::shared_ptr<ViewController>& controller);
  void updateTabBarItems();
  void layoutBarAndContent();
  std::shared_ptr<ViewController> controllerForItem(const TabBarItem& item) const;

  std::vector<std::shared_ptr<ViewController>> controllers_;
  std::shared_ptr<ViewController> selected_;
  std::shared_ptr<TabBar> tabBar_;
  std::weak_ptr<TabBarControllerDelegate> delegate_;
  // A screen may replace its tab bar item while it is shown.
  std::vector<Observation> itemObservations_;
};

}  // namespace ui
