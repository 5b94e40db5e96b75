/*
 * Builds the toolbar's item buttons and lays them out in one row, folding the buttons that do not
 * fit into a menu behind a more button. Each BarItemButton observes its item and redraws when the
 * item's title, image or style changes. It then asks the bar to lay out again, because its natural
 * width may have changed. Each layout pass measures the items, decides which buttons fold, and
 * hands the folded items to the menu delegate. That delegate rebuilds the menu from folded_ each
 * time the menu is shown.
 */
#include "platform/ui/toolbar.h"

#include <algorithm>

#include "platform/dispatch/run_loop.h"
#include "platform/ui/accessibility.h"

namespace ui {

// Only system items shown as words have a title here; every other system item gets an empty
// string.
std::string BarItemButton::titleForSystemItem(BarButtonSystemItem item) {
  switch (item) {
    case BarButtonSystemItem::Done: return "Done";
    case BarButtonSystemItem::Cancel: return "Cancel";
    case BarButtonSystemItem::Edit: return "Edit";
    case BarButtonSystemItem::Save: return "Save";
    case BarButtonSystemItem::Undo: return "Undo";
    case BarButtonSystemItem::Redo: return "Redo";
    default: return "";
  }
}

// System items that are drawn as symbols map to a symbol name; the rest, spaces included, get an
// empty string.
std::string BarItemButton::symbolForSystemItem(BarButtonSystemItem item) {
  switch (item) {
    case BarButtonSystemItem::Add: return "plus";
    case BarButtonSystemItem::Compose: return "square.and.pencil";
    case BarButtonSystemItem::Reply: return "arrowshape.turn.up.left";
    case BarButtonSystemItem::Action: return "square.and.arrow.up";
    case BarButtonSystemItem::Organize: return "folder";
    case BarButtonSystemItem::Bookmarks: return "book";
    case BarButtonSystemItem::Search: return "magnifyingglass";
    case BarButtonSystemItem::Refresh: return "arrow.clockwise";
    case BarButtonSystemItem::Stop: return "xmark";
    case BarButtonSystemItem::Camera: return "camera";
    case BarButtonSystemItem::Trash: return "trash";
    case BarButtonSystemItem::Play: return "play.fill";
    case BarButtonSystemItem::Pause: return "pause.fill";
    case BarButtonSystemItem::Rewind: return "backward.fill";
    case BarButtonSystemItem::FastForward: return "forward.fill";
    case BarButtonSystemItem::Close: return "xmark.circle.fill";
    default: return "";
  }
}

// The item's own title and image take priority. A system item fills in its title only when the
// item has none, and its symbol only when there is still neither image nor title. A Done system
// item with no title shows "Done", and an Add item shows the "plus" symbol.
BarItemButton::Face BarItemButton::faceOf(const BarButtonItem& item) {
  Face face{item.title(), item.image()};
  if (auto system = item.systemItem()) {
    if (face.title.empty()) face.title = titleForSystemItem(*system);
    if (!face.image && face.title.empty()) face.image = Image::systemImageNamed(symbolForSystemItem(*system));
  }
  return face;
}

// The six observations live in observations_, so the button follows its item for as long as it
// exists.
BarItemButton::BarItemButton(const std::shared_ptr<BarButtonItem>& item) : Button(ButtonType::System), item_(item) {
  for (const char* property : {"title", "image", "enabled", "tintColor", "style", "width"}) {
    observations_.push_back(item->observe(property, [this] { update(); }));
  }
  std::weak_ptr<BarButtonItem> weakItem = item;
  // The tap handler holds the item weakly, so the button does not keep its item alive; a tap after
  // the item is gone does nothing.
  addTarget(TargetAction::callback([weakItem](const std::shared_ptr<ModelObject>&) {
              if (auto i = weakItem.lock()) i->simulateTap();
            }),
            ControlEventTouchUpInside);
  // Draws the initial face, since the observations fire only on later changes.
  update();
}

// Does nothing once the item is gone.
void BarItemButton::update() {
  auto item = item_.lock();
  if (!item) return;
  auto [title, image] = faceOf(*item);
  // When there is an image, the title is cleared so the button shows only the image.
  setTitle(image ? std::nullopt : std::optional<std::string>(title));
  setImage(image);
  setEnabled(item->isEnabled());
  setTintColor(item->tintColor());
  // A Done-style item shows in the bold system font at 17 points, and any other style in the
  // regular one.
  titleLabel()->setFont(item->style() == BarButtonItemStyle::Done ? Font::boldSystemFontOfSize(17)
                                                                  : Font::systemFontOfSize(17));
  // A new face can change the button's natural width, which the bar's fold decision depends on.
  if (auto bar = superview()) bar->setNeedsLayout();
}

// The menu of the folded items: each item's title (or image) taps the item.
class Toolbar::FoldedMenu : public EditMenuInteractionDelegate {
 public:
  explicit FoldedMenu(Toolbar& bar) : bar_(bar) {}
  // Rebuilds the actions from folded_ each time the menu is shown, so it always matches the last
  // layout. A disabled item still appears, marked disabled.
  std::shared_ptr<Menu> editMenuInteractionMenuForConfiguration(EditMenuInteraction&, const EditMenuConfiguration&,
                                                                const std::vector<std::shared_ptr<MenuElement>>&) override {
    std::vector<std::shared_ptr<MenuElement>> actions;
    for (const auto& item : bar_.folded_) {
      auto [title, image] = BarItemButton::faceOf(*item);
      // An item drawn by its symbol alone is named in words where the menu shows it.
      if (title.empty() && image && image->isSymbolImage()) title = accessibilityLabelForSymbol(image->symbolName());
      // The item is tapped once the menu has gone, on the next turn: what it presents then takes
      // the keyboard from the window, not from the closing menu.
      std::weak_ptr<BarButtonItem> weak = item;
      actions.push_back(Action::actionWithTitle(
          title, image, "", [weak](const std::shared_ptr<Action>&) {
            dispatch::RunLoop::main().post([weak] {
              if (auto item = weak.lock()) item->simulateTap();
            });
          },
          item->isEnabled() ? MenuElementAttributesNone : MenuElementAttributesDisabled));
    }
    // The menu has no title and holds one action per folded item, in bar order.
    return Menu::menuWithTitle("", "", "", MenuOptionsNone, std::move(actions));
  }
  // The menu points at the more button wherever the last layout placed it.
  std::optional<Rect> editMenuInteractionTargetRectForConfiguration(EditMenuInteraction&, const EditMenuConfiguration&) override {
    return bar_.moreButton_->frame();
  }

 private:
  // The bar owns this object through foldedMenu_, so the reference lasts as long as the delegate
  // does.
  Toolbar& bar_;  // which owns the menu
};

// The hairline is added first, so it sits beneath the item views. The more button stays hidden
// until something folds. The menu interaction is created here but is only attached to the bar when
// the menu is first shown.
Toolbar::Toolbar(Rect frame) : View(frame), hairline_(View::initWithFrame({})) {
  addSubview(hairline_);
  applyBarBackground(*this, *hairline_, standardAppearance_);
  moreItem_ = BarButtonItem::initWithImage(Image::systemImageNamed("ellipsis.circle"), BarButtonItemStyle::Plain);
  moreItem_->setAction(TargetAction::callback([this](const std::shared_ptr<ModelObject>&) { showFoldedItems(); }));
  moreButton_ = std::make_shared<BarItemButton>(moreItem_);
  moreButton_->setHidden(true);
  addSubview(moreButton_);
  foldedMenu_ = std::make_shared<FoldedMenu>(*this);
  menu_ = EditMenuInteraction::initWithDelegate(foldedMenu_);
}

// With nothing folded, tapping the more button does nothing.
void Toolbar::showFoldedItems() {
  if (folded_.empty()) return;
  // The interaction is attached only if it is not already on this bar, so repeated taps do not add
  // it twice.
  if (menu_->view().get() != this) addInteraction(menu_);
  menu_->presentEditMenuWithConfiguration(
      EditMenuConfiguration::configurationWithIdentifierSourcePoint("", moreButton_->center()));
}

// The background and hairline are reapplied only when the appearance actually changes.
void Toolbar::setStandardAppearance(BarAppearance appearance) {
  if (!setProperty(standardAppearance_, std::move(appearance), "standardAppearance")) return;
  applyBarBackground(*this, *hairline_, standardAppearance_);
}

// The appearance is resolved against traits, so a change such as light to dark needs it applied
// again.
void Toolbar::traitCollectionDidChange(const std::optional<TraitCollection>&) {
  applyBarBackground(*this, *hairline_, standardAppearance_);
}

// Old views are removed only while they are still this bar's subviews, because a custom view may
// have been moved elsewhere. itemViews_ stays parallel to items_: a space gets a null entry. Only
// a generated button is recorded as the item's view.
void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated) {
  for (const auto& view : itemViews_) {
    if (view && view->superview().get() == this) view->removeFromSuperview();
  }
  itemViews_.clear();
  items_ = std::move(items);
  for (const auto& item : items_) {
    std::shared_ptr<View> view;
    if (item->customView()) view = item->customView();
    else if (!item->isSpace()) {
      view = std::make_shared<BarItemButton>(item);
      item->setView(view);
    }
    if (view) addSubview(view);
    itemViews_.push_back(view);
  }
  didChange("items");
  setNeedsLayout();
}

// A flexible space counts as 0 because it takes a share of the leftover width instead. An explicit
// width wins next, including a fixed space's width. Otherwise a view is measured at the bar's
// height and counts at least 30 points wide. A space with no width counts as 0.
double Toolbar::naturalWidth(std::size_t index) const {
  const auto& item = items_[index];
  if (item->systemItem() == BarButtonSystemItem::FlexibleSpace) return 0;
  if (item->width() > 0) return item->width();
  return itemViews_[index] ? std::max(itemViews_[index]->sizeThatFits({0, kHeight}).width, 30.0) : 0;
}

// Folded items' buttons hide; a popover shown from such an item points at the more button.
void Toolbar::fold(const std::vector<bool>& folded) {
  // Items without a view and items with a custom view are never hidden or listed as folded, even
  // if layout marked them.
  std::vector<std::shared_ptr<BarButtonItem>> now;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (!itemViews_[i] || items_[i]->customView()) continue;
    itemViews_[i]->setHidden(folded[i]);
    // A folded item's view becomes the more button, so anything shown from the item points there.
    // An item that unfolds gets its own button back.
    items_[i]->setView(folded[i] ? std::static_pointer_cast<View>(moreButton_) : itemViews_[i]);
    if (folded[i]) now.push_back(items_[i]);
  }
  moreButton_->setHidden(now.empty());
  // An open menu is closed when the set of folded items changes, so it never lists stale items.
  if (now != folded_) menu_->dismissMenu();
  folded_ = std::move(now);
}

void Toolbar::layoutSubviews() {
  // The hairline is one device pixel high along the top edge: 0.5 points at scale 2.
  hairline_->setFrame(Rect::make(bounds().minX(), bounds().minY(), bounds().width(), 1 / traitCollection().displayScale));
  auto isFlexibleAt = [&](std::size_t i) { return items_[i]->systemItem() == BarButtonSystemItem::FlexibleSpace; };
  std::vector<bool> folded(items_.size(), false);
  // The width the shown items take at their natural widths: neighbouring items keep a spacing between
  // them, which a flexible space takes the place of; a space at the end takes none.
  auto needed = [&](bool withMore) {
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (!folded[i]) shown.push_back(i);
    while (withMore && !shown.empty() && items_[shown.back()]->isSpace()) shown.pop_back();
    double width = 0;
    for (std::size_t k = 0; k < shown.size(); ++k) {
      width += naturalWidth(shown[k]);
      if (k + 1 < shown.size() && !isFlexibleAt(shown[k]) && !isFlexibleAt(shown[k + 1])) width += kItemSpacing;
    }
    if (withMore) width += kItemSpacing + std::max(moreButton_->sizeThatFits({0, kHeight}).width, 30.0);
    return width;
  };
  // For example, a 320-point bar leaves 304 points between its paddings.
  double inner = bounds().width() - 2 * kEdgePadding;
  // Folding starts only if the items overflow without a more button. It then folds buttons from
  // the end until the rest fit with the more button. For example, with inner 184, four 60-point
  // buttons and a 30-point more button: 264 > 184; folding D leaves 180 + 16 + 38 = 234, still too
  // wide; folding C leaves 120 + 8 + 38 = 166, which fits. Spaces and custom views are passed
  // over.
  if (needed(false) > inner) {
    for (std::size_t i = items_.size(); i-- > 0 && needed(true) > inner;) {
      if (itemViews_[i] && !items_[i]->customView()) folded[i] = true;
    }
    // A space left at the end, before the more button, goes too.
    for (std::size_t i = items_.size(); i-- > 0 && (folded[i] || items_[i]->isSpace());) folded[i] = true;
  }
  bool anyFolded = std::find(folded.begin(), folded.end(), true) != folded.end();
  // Fold runs on every layout, so buttons folded earlier reappear when the bar widens.
  fold(anyFolded ? folded : std::vector<bool>(items_.size(), false));

  // Natural widths for items and fixed spaces; flexible spaces share what is left.
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (!folded[i] || !anyFolded) shown.push_back(i);
  // The same measure that chose the folds gives the width already taken, so the flexible spaces
  // share exactly what remains.
  double used = anyFolded ? needed(true) : needed(false);
  std::size_t flexible = std::count_if(shown.begin(), shown.end(), isFlexibleAt);
  // For example, 304 inner minus 200 used, split across two flexible spaces, gives 52 each. An
  // overflow gives them 0 rather than a negative width.
  double share = flexible ? std::max(0.0, inner - used) / static_cast<double>(flexible) : 0;
  double x = bounds().minX() + kEdgePadding;
  for (std::size_t k = 0; k < shown.size(); ++k) {
    std::size_t i = shown[k];
    bool isFlexible = isFlexibleAt(i);
    double w = isFlexible ? share : naturalWidth(i);
    if (itemViews_[i]) {
      // A custom view keeps its own height, capped at 44; a zero height falls back to 44. Every
      // view is centred vertically.
      double h = items_[i]->customView() ? std::min(itemViews_[i]->bounds().height(), kHeight) : kHeight;
      if (h <= 0) h = kHeight;
      itemViews_[i]->setFrame(Rect::make(x, bounds().midY() - h / 2, w, h));
    }
    x += w;
    // The spacing rule must match the one in needed, or the flexible shares would not add up to
    // the row's width.
    if (k + 1 < shown.size() && !isFlexible && !isFlexibleAt(shown[k + 1])) x += kItemSpacing;
  }
  if (anyFolded) {
    double w = std::max(moreButton_->sizeThatFits({0, kHeight}).width, 30.0);
    // The more button is pinned to the right edge, inside the padding.
    moreButton_->setFrame(Rect::make(bounds().maxX() - kEdgePadding - w, bounds().midY() - kHeight / 2, w, kHeight));
  }
}

}  // namespace ui
