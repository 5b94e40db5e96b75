#pragma once
// The bar at the top of a navigation stack: it shows the top navigation item (its title or title
// view, its prompt above, its bar items on either side, its search controller's bar below) and, above
// the bottom item, a back button titled with the item beneath. Its background, hairline and title colour follow its appearance for its traits:
// the compact appearance in a vertically compact window when there is one, the scroll-edge
// appearance while the content is at its top edge when there is one, else the standard one.
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/bar_appearance.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/view.h"

namespace ui {

class NavigationBar;

class NavigationBarDelegate {
 public:
  virtual ~NavigationBarDelegate() = default;
  // The user tapped the back button; without a delegate the bar pops its top item itself.
  virtual void navigationBarDidTapBackButton(NavigationBar& bar) = 0;
};

class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;
  static constexpr double kPromptHeight = 30;
  static constexpr double kEdgePadding = 8;
  static constexpr double kItemSpacing = 8;

  explicit NavigationBar(Rect frame = {});
  ~NavigationBar() override;
  std::string className() const override { return "UINavigationBar"; }

  // The stack of items, bottom first.
  const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated = false);
  void pushNavigationItem(std::shared_ptr<NavigationItem> item, bool animated = false);
  std::shared_ptr<NavigationItem> popNavigationItem(bool animated = false);
  std::shared_ptr<NavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
  std::shared_ptr<NavigationItem> backItem() const {
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
  }

  std::shared_ptr<NavigationBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NavigationBarDelegate> delegate) { delegate_ = std::move(delegate); }

  const BarAppearance& standardAppearance() const { return standardAppearance_; }
  void setStandardAppearance(BarAppearance appearance);
  const std::optional<BarAppearance>& compactAppearance() const { return compactAppearance_; }
  void setCompactAppearance(std::optional<BarAppearance> appearance);
  const std::optional<BarAppearance>& scrollEdgeAppearance() const { return scrollEdgeAppearance_; }
  void setScrollEdgeAppearance(std::optional<BarAppearance> appearance);
  // Whether the content below is scrolled to its top edge (the scroll-edge appearance applies then).
  bool isContentAtScrollEdge() const { return contentAtScrollEdge_; }
  void setContentAtScrollEdge(bool atEdge);
  // The appearance in effect now.
  const BarAppearance& currentAppearance() const;

  // What shows the top item: its title (when it has no title view), its prompt, the back button.
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<Label>& promptLabel() const { return promptLabel_; }
  const std::shared_ptr<Button>& backButton() const { return backButton_; }
  const std::shared_ptr<View>& hairlineView() const { return hairline_; }
  // The top item's search bar while it is shown here.
  const std::shared_ptr<SearchBar>& searchBar() const { return searchBar_; }
  // Shown: the back button appears when there is an item below, the top item does not hide it and
  // has no left items of its own.
  bool showsBackButton() const;
  void simulateBackButtonTap();

  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;
  void traitCollectionDidChange(const std::optional<TraitCollection>& previous) override;

 private:
  void itemsDidChange(bool animated);
  void observeTopItem();
  void rebuild();
  void applyAppearance();
  bool showsSearchBar() const { return searchBar_ && !searchBar_->isHidden(); }
  std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item);

  std::vector<std::shared_ptr<NavigationItem>> items_;
  std::weak_ptr<NavigationBarDelegate> delegate_;
  BarAppearance standardAppearance_;
  std::optional<BarAppearance> compactAppearance_, scrollEdgeAppearance_;
  bool contentAtScrollEdge_ = true;
  std::shared_ptr<Label> titleLabel_, promptLabel_;
  std::shared_ptr<Button> backButton_;
  std::shared_ptr<View> hairline_;
  std::shared_ptr<View> titleView_;
  std::shared_ptr<SearchBar> searchBar_;
  Observation searchBarHidden_;
  std::vector<std::shared_ptr<View>> leftViews_, rightViews_;
  std::vector<Observation> topItemObservations_;
};

}  // namespace ui
