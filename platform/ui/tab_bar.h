#pragma once
// A bar of tabs along the bottom of a tab bar controller's view: one item per screen, one of them
// selected. A tap on an enabled item asks the delegate, then selects it and tells the delegate.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/ui/tab_bar_item.h"
#include "platform/ui/view.h"

namespace ui {

class TabBar;

class TabBarDelegate {
 public:
  virtual ~TabBarDelegate() = default;
  // Asked before a tap selects the item; false leaves the selection as it is.
  virtual bool tabBarShouldSelectItem(TabBar&, TabBarItem&) { return true; }
  virtual void tabBarDidSelectItem(TabBar&, TabBarItem&) {}
};

class TabBar : public View {
 public:
  static constexpr double kHeight = 49;

  // Filled with a default bar's background.
  explicit TabBar(Rect frame = {});
  std::string className() const override { return "UITabBar"; }

  const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
  // The selection goes when its item is not among the new ones.
  void setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool animated = false);
  std::shared_ptr<TabBarItem> selectedItem() const { return selected_; }
  // An item not among the items selects none.
  void setSelectedItem(std::shared_ptr<TabBarItem> item);

  std::shared_ptr<TabBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TabBarDelegate> delegate) { delegate_ = std::move(delegate); }

  // The user's tap on the item at the index (tests): false when there is none or it is disabled.
  bool simulateTapOnItemAtIndex(std::size_t index);

  Size sizeThatFits(Size size) const override { return {size.width, kHeight}; }
  void traitCollectionDidChange(const std::optional<TraitCollection>& previous) override;

 private:
  std::vector<std::shared_ptr<TabBarItem>> items_;
  std::shared_ptr<TabBarItem> selected_;
  std::weak_ptr<TabBarDelegate> delegate_;
};

}  // namespace ui
