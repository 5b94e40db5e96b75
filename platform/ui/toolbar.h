#pragma once
// A bar of items along the bottom of a screen: a button for each item (its custom view for a custom
// item), fixed and flexible spaces, and the item's view recorded so popovers can point at it. Items
// that do not fit fold, last first, into a menu behind a more button at the bar's end (an item with a
// custom view stays).
#include <memory>
#include <vector>

#include "platform/ui/bar_appearance.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/edit_menu_interaction.h"
#include "platform/ui/view.h"

namespace ui {

enum class BarStyle { Default = 0, Black = 1 };

// The button that stands for a bar item in a bar: the item's title, image or system look, enabled
// and tinted as the item is; a tap sends the item's action.
class BarItemButton : public Button {
 public:
  explicit BarItemButton(const std::shared_ptr<BarButtonItem>& item);
  std::string className() const override { return "_UIButtonBarButton"; }
  std::shared_ptr<BarButtonItem> item() const { return item_.lock(); }
  // The title or symbol of a system item.
  static std::string titleForSystemItem(BarButtonSystemItem item);
  static std::string symbolForSystemItem(BarButtonSystemItem item);
  // What the item shows: its title, else its image; a system item's own title, else its symbol.
  struct Face {
    std::string title;
    std::shared_ptr<Image> image;
  };
  static Face faceOf(const BarButtonItem& item);

 private:
  void update();
  std::weak_ptr<BarButtonItem> item_;
  std::vector<Observation> observations_;
};

class Toolbar : public View {
 public:
  static constexpr double kHeight = 44;
  static constexpr double kEdgePadding = 8;
  static constexpr double kItemSpacing = 8;

  explicit Toolbar(Rect frame = {});
  std::string className() const override { return "UIToolbar"; }

  const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle style) { setProperty(barStyle_, style, "barStyle"); }
  const std::optional<Color>& barTintColor() const { return barTintColor_; }
  void setBarTintColor(std::optional<Color> color) { setProperty(barTintColor_, std::move(color), "barTintColor"); }

  // The background and hairline (along the top edge), resolved against the bar's traits.
  const BarAppearance& standardAppearance() const { return standardAppearance_; }
  void setStandardAppearance(BarAppearance appearance);
  const std::shared_ptr<View>& hairlineView() const { return hairline_; }

  // The items folded into the more button's menu, in the bar's order; none when all fit.
  const std::vector<std::shared_ptr<BarButtonItem>>& foldedItems() const { return folded_; }
  const std::shared_ptr<BarItemButton>& moreButton() const { return moreButton_; }

  Size sizeThatFits(Size size) const override { return {size.width, kHeight}; }
  void layoutSubviews() override;
  void traitCollectionDidChange(const std::optional<TraitCollection>& previous) override;

 private:
  class FoldedMenu;
  double naturalWidth(std::size_t index) const;
  void fold(const std::vector<bool>& folded);
  void showFoldedItems();

  std::vector<std::shared_ptr<BarButtonItem>> items_;
  std::vector<std::shared_ptr<View>> itemViews_;  // null for spaces
  std::vector<std::shared_ptr<BarButtonItem>> folded_;
  std::shared_ptr<BarButtonItem> moreItem_;
  std::shared_ptr<BarItemButton> moreButton_;
  std::shared_ptr<FoldedMenu> foldedMenu_;
  std::shared_ptr<EditMenuInteraction> menu_;
  BarStyle barStyle_ = BarStyle::Default;
  std::optional<Color> barTintColor_;
  BarAppearance standardAppearance_;
  std::shared_ptr<View> hairline_;
};

}  // namespace ui
