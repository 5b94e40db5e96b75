/*
 * Shows a stack of navigation items: the top one supplies the title or title view, prompt, item
 * views and search bar, and the one below it titles the back button. Each stack change runs
 * itemsDidChange, which moves the property observations to the new top item and then runs rebuild,
 * which swaps the item views and asks for layout. layoutSubviews places everything in rows, and
 * the appearance follows the size class and the scroll edge.
 */
#include "platform/ui/navigation_bar.h"

#include <algorithm>

#include "platform/ui/animation.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/search_controller.h"
#include "platform/ui/toolbar.h"

namespace ui {

namespace {
// How long the bar takes to change to another item when animated.
constexpr double kItemTransitionDuration = 0.3;
constexpr double kMinimumItemWidth = 30;
}  // namespace

NavigationBar::NavigationBar(Rect frame)
    : View(frame),
      titleLabel_(Label::initWithFrame({})),
      promptLabel_(Label::initWithFrame({})),
      backButton_(Button::buttonWithType(ButtonType::System)),
      hairline_(View::initWithFrame({})) {
  titleLabel_->setFont(Font::boldSystemFontOfSize(17));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  promptLabel_->setFont(Font::systemFontOfSize(13));
  promptLabel_->setTextAlignment(TextAlignment::Center);
  promptLabel_->setTextColor(Color::secondaryLabelColor());
  backButton_->setImage(Image::systemImageNamed("chevron.backward"));
  // A tap takes the same path as simulateBackButtonTap, so the delegate or a pop handles it.
  backButton_->addTarget(TargetAction::callback([this](const std::shared_ptr<ModelObject>&) { simulateBackButtonTap(); }),
                         ControlEventTouchUpInside);
  for (const auto& view : {std::shared_ptr<View>(hairline_), std::shared_ptr<View>(promptLabel_),
                           std::shared_ptr<View>(titleLabel_), std::shared_ptr<View>(backButton_)})
    addSubview(view);
  rebuild();
  applyAppearance();
}

NavigationBar::~NavigationBar() = default;

// --- items

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated) {
  // Nulls are dropped before comparing, so the same list with nulls added reports no change.
  items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
  if (items == items_) return;
  items_ = std::move(items);
  itemsDidChange(animated);
}

void NavigationBar::pushNavigationItem(std::shared_ptr<NavigationItem> item, bool animated) {
  // A null or an item already on the stack is ignored.
  if (!item || std::find(items_.begin(), items_.end(), item) != items_.end()) return;
  items_.push_back(std::move(item));
  itemsDidChange(animated);
}

std::shared_ptr<NavigationItem> NavigationBar::popNavigationItem(bool animated) {
  if (items_.empty()) return nullptr;
  auto popped = items_.back();
  items_.pop_back();
  itemsDidChange(animated);
  return popped;
}

void NavigationBar::itemsDidChange(bool animated) {
  observeTopItem();
  animate(animated ? kItemTransitionDuration : 0, [this] {
    didChange("items");
    rebuild();
  });
}

void NavigationBar::observeTopItem() {
  // Destroying the old tokens ends the observations of the previous top item.
  topItemObservations_.clear();
  auto top = topItem();
  if (!top) return;
  // Any of these properties of the top item changing rebuilds the whole bar.
  for (const char* property :
       {"title", "titleView", "prompt", "leftBarButtonItems", "rightBarButtonItems", "hidesBackButton", "searchController"})
    topItemObservations_.push_back(top->observe(property, [this] { rebuild(); }));
}

bool NavigationBar::showsBackButton() const {
  auto top = topItem();
  // Example: for items [A, B] it shows unless B hides it or has left items; for [B] alone, never.
  return backItem() && top && !top->hidesBackButton() && top->leftBarButtonItems().empty();
}

void NavigationBar::simulateBackButtonTap() {
  if (!showsBackButton()) return;
  // A delegate takes the tap entirely; without one the bar pops its own top item, animated.
  if (auto d = delegate()) d->navigationBarDidTapBackButton(*this);
  else popNavigationItem(true);
}

std::shared_ptr<View> NavigationBar::viewForItem(const std::shared_ptr<BarButtonItem>& item) {
  // A space gives no view, and the null stays in the list to be skipped at layout; other items get
  // a new button that is recorded in the item.
  if (item->customView()) return item->customView();
  if (item->isSpace()) return nullptr;
  auto button = std::make_shared<BarItemButton>(item);
  item->setView(button);
  return button;
}

void NavigationBar::rebuild() {
  for (auto* views : {&leftViews_, &rightViews_}) {
    // Only views still in this bar are taken out; one since moved to another superview stays
    // there.
    for (const auto& view : *views)
      if (view && view->superview().get() == this) view->removeFromSuperview();
    views->clear();
  }
  if (titleView_ && titleView_->superview().get() == this) titleView_->removeFromSuperview();
  titleView_.reset();
  if (searchBar_ && searchBar_->superview().get() == this) searchBar_->removeFromSuperview();
  searchBar_.reset();
  // Resetting the token ends the old search bar's hidden observation.
  searchBarHidden_.reset();

  auto top = topItem();
  if (top) {
    for (const auto& item : top->leftBarButtonItems()) leftViews_.push_back(viewForItem(item));
    for (const auto& item : top->rightBarButtonItems()) rightViews_.push_back(viewForItem(item));
    titleView_ = top->titleView();
    if (const auto& search = top->searchController()) searchBar_ = search->searchBar();
  }
  if (searchBar_) {
    addSubview(searchBar_);
    // A search bar hidden or shown changes the bar's height.
    searchBarHidden_ = searchBar_->observe("hidden", [this] {
      setNeedsLayout();
      if (auto container = superview()) container->setNeedsLayout();
    });
  }
  for (auto* views : {&leftViews_, &rightViews_})
    for (const auto& view : *views)
      if (view) addSubview(view);
  if (titleView_) addSubview(titleView_);

  // The label is emptied and hidden when a title view replaces it.
  titleLabel_->setText(top && !titleView_ ? top->title() : std::string());
  titleLabel_->setHidden(titleView_ != nullptr);
  promptLabel_->setText(top ? top->prompt() : std::string());
  promptLabel_->setHidden(!top || top->prompt().empty());
  auto back = backItem();
  // The back title is the lower item's title, or "Back" when that is empty; none when there is no
  // lower item.
  backButton_->setTitle(back ? std::optional<std::string>(back->title().empty() ? "Back" : back->title()) : std::nullopt);
  backButton_->setHidden(!showsBackButton());
  setNeedsLayout();
  // A prompt changes the bar's height, which its container lays out.
  if (auto container = superview()) container->setNeedsLayout();
}

// --- appearance

void NavigationBar::setStandardAppearance(BarAppearance appearance) {
  if (setProperty(standardAppearance_, std::move(appearance), "standardAppearance")) applyAppearance();
}

void NavigationBar::setCompactAppearance(std::optional<BarAppearance> appearance) {
  if (setProperty(compactAppearance_, std::move(appearance), "compactAppearance")) applyAppearance();
}

void NavigationBar::setScrollEdgeAppearance(std::optional<BarAppearance> appearance) {
  if (setProperty(scrollEdgeAppearance_, std::move(appearance), "scrollEdgeAppearance")) applyAppearance();
}

void NavigationBar::setContentAtScrollEdge(bool atEdge) {
  if (setProperty(contentAtScrollEdge_, atEdge, "contentAtScrollEdge")) applyAppearance();
}

const BarAppearance& NavigationBar::currentAppearance() const {
  // Compact wins over scroll edge: a compact vertical size class with a compact appearance set
  // uses it even at the scroll edge; otherwise the standard appearance.
  if (compactAppearance_ && traitCollection().verticalSizeClass == UserInterfaceSizeClass::Compact)
    return *compactAppearance_;
  if (scrollEdgeAppearance_ && contentAtScrollEdge_) return *scrollEdgeAppearance_;
  return standardAppearance_;
}

void NavigationBar::applyAppearance() {
  const BarAppearance& appearance = currentAppearance();
  applyBarBackground(*this, *hairline_, appearance);
  titleLabel_->setTextColor(appearance.resolvedTitleColor(traitCollection()));
}

void NavigationBar::traitCollectionDidChange(const std::optional<TraitCollection>&) { applyAppearance(); }

// --- layout

Size NavigationBar::sizeThatFits(Size size) const {
  auto top = topItem();
  bool prompt = top && !top->prompt().empty();
  // Example: a prompt and a shown search bar give kHeight + kPromptHeight + SearchBar::kHeight;
  // the width is taken as offered.
  return {size.width, kHeight + (prompt ? kPromptHeight : 0) + (showsSearchBar() ? SearchBar::kHeight : 0)};
}

void NavigationBar::layoutSubviews() {
  const Rect b = bounds();
  const double rowTop = b.minY() + (promptLabel_->isHidden() ? 0 : kPromptHeight);
  promptLabel_->setFrame(Rect::make(b.minX(), b.minY(), b.width(), promptLabel_->isHidden() ? 0 : kPromptHeight));
  if (showsSearchBar()) searchBar_->setFrame(Rect::make(b.minX(), rowTop + kHeight, b.width(), SearchBar::kHeight));
  // One device pixel: at a display scale of 2 the hairline is 0.5 points high.
  const double hairlineHeight = 1 / traitCollection().displayScale;
  hairline_->setFrame(Rect::make(b.minX(), b.maxY() - hairlineHeight, b.width(), hairlineHeight));

  auto widthOf = [](const std::shared_ptr<View>& view) {
    // A custom view keeps the width its frame gives; one made without a width is as wide as it fits.
    double natural = view->bounds().width();
    // Buttons are always measured, other views only when zero wide; either way at least
    // kMinimumItemWidth, so a 20-point button gets 30.
    if (std::dynamic_pointer_cast<Button>(view) || natural <= 0) natural = view->sizeThatFits({0, kHeight}).width;
    return std::max(natural, kMinimumItemWidth);
  };
  auto place = [&](const std::shared_ptr<View>& view, double x, double width) {
    // Buttons fill the row height; other views keep their height up to kHeight (kHeight when zero)
    // and are centred in the row.
    double h = std::dynamic_pointer_cast<Button>(view) ? kHeight : std::min(view->bounds().height(), kHeight);
    if (h <= 0) h = kHeight;
    view->setFrame(Rect::make(x, rowTop + (kHeight - h) / 2, width, h));
  };

  // Left views run rightwards after the back button; right views fill from the right edge inwards,
  // so the first right item is rightmost.
  double left = b.minX() + kEdgePadding;
  if (!backButton_->isHidden()) {
    double w = widthOf(backButton_);
    place(backButton_, left, w);
    left += w + kItemSpacing;
  }
  for (const auto& view : leftViews_) {
    if (!view) continue;
    double w = widthOf(view);
    place(view, left, w);
    left += w + kItemSpacing;
  }
  double right = b.maxX() - kEdgePadding;
  for (const auto& view : rightViews_) {
    if (!view) continue;
    double w = widthOf(view);
    right -= w;
    place(view, right, w);
    right -= kItemSpacing;
  }

  // The title is centred on the bar when it fits between the items, else in the room they leave.
  const double room = std::max(0.0, right - left);
  const std::shared_ptr<View> title = titleView_ ? titleView_ : std::static_pointer_cast<View>(titleLabel_);
  // A title view is offered the room: one that takes what it is offered fills it.
  double natural = titleView_ ? titleView_->sizeThatFits({room, kHeight}).width : titleLabel_->sizeThatFits({0, 0}).width;
  double w = std::min(natural, room);
  // Example: bar 0 to 320, items leave 100 to 300, title 100 wide: it starts at 110, centred on
  // the bar. At 180 wide it would start at 70, so it moves to 100.
  double x = std::clamp(b.midX() - w / 2, left, std::max(left, right - w));
  // A title view keeps its own height, between 1 and kHeight, centred in the row.
  double h = titleView_ ? std::min(std::max(titleView_->bounds().height(), 1.0), kHeight) : kHeight;
  title->setFrame(Rect::make(x, rowTop + (kHeight - h) / 2, w, h));
}

}  // namespace ui
