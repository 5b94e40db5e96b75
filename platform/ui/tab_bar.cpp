/*
 * Keeps the selected tab among the items. A tap on an item is routed through the delegate's veto
 * before it selects.
 */
#include "platform/ui/tab_bar.h"

#include <algorithm>

#include "platform/ui/bar_appearance.h"

namespace ui {

std::shared_ptr<TabBarItem> TabBarItem::initWithTitle(std::string title, std::shared_ptr<Image> image, long tag) {
  auto item = std::make_shared<TabBarItem>();
  item->title_ = std::move(title);
  item->image_ = std::move(image);
  item->tag_ = tag;
  return item;
}

// Runs the trait handler at once, so the bar has its background before any trait change arrives.
TabBar::TabBar(Rect frame) : View(frame) { traitCollectionDidChange(std::nullopt); }

void TabBar::traitCollectionDidChange(const std::optional<TraitCollection>&) {
  setBackgroundColor(BarAppearance().resolvedBackgroundColor(traitCollection()));
}

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool) {
  // The selection is checked only when the item list actually changed. It is cleared if its item
  // is not in the new list.
  if (setProperty(items_, std::move(items), "items") && selected_ &&
      std::find(items_.begin(), items_.end(), selected_) == items_.end())
    setSelectedItem(nullptr);
}

void TabBar::setSelectedItem(std::shared_ptr<TabBarItem> item) {
  if (item && std::find(items_.begin(), items_.end(), item) == items_.end()) item.reset();
  setProperty(selected_, std::move(item), "selectedItem");
}

bool TabBar::simulateTapOnItemAtIndex(std::size_t index) {
  // After the checks, true means the tap was taken, even when the delegate then refuses the
  // selection.
  if (index >= items_.size() || !items_[index]->isEnabled()) return false;
  // A shared copy keeps the item alive through the delegate calls, even if they replace the items.
  auto item = items_[index];
  auto delegate = delegate_.lock();
  if (delegate && !delegate->tabBarShouldSelectItem(*this, *item)) return true;
  setSelectedItem(item);
  if (delegate) delegate->tabBarDidSelectItem(*this, *item);
  return true;
}

}  // namespace ui
