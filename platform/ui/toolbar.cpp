#include "platform/ui/toolbar.h"

#include <algorithm>

namespace ui {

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

BarItemButton::BarItemButton(const std::shared_ptr<BarButtonItem>& item) : Button(ButtonType::System), item_(item) {
  for (const char* property : {"title", "image", "enabled", "tintColor", "style", "width"}) {
    observations_.push_back(item->observe(property, [this] { update(); }));
  }
  std::weak_ptr<BarButtonItem> weakItem = item;
  addTarget(TargetAction::callback([weakItem](const std::shared_ptr<ModelObject>&) {
              if (auto i = weakItem.lock()) i->simulateTap();
            }),
            ControlEventTouchUpInside);
  update();
}

void BarItemButton::update() {
  auto item = item_.lock();
  if (!item) return;
  std::string title = item->title();
  std::shared_ptr<Image> image = item->image();
  if (auto system = item->systemItem()) {
    if (title.empty()) title = titleForSystemItem(*system);
    if (!image && title.empty()) image = Image::systemImageNamed(symbolForSystemItem(*system));
  }
  setTitle(image ? std::nullopt : std::optional<std::string>(title));
  setImage(image);
  setEnabled(item->isEnabled());
  setTintColor(item->tintColor());
  titleLabel()->setFont(item->style() == BarButtonItemStyle::Done ? Font::boldSystemFontOfSize(17)
                                                                  : Font::systemFontOfSize(17));
  if (auto bar = superview()) bar->setNeedsLayout();
}

Toolbar::Toolbar(Rect frame) : View(frame), hairline_(View::initWithFrame({})) {
  addSubview(hairline_);
  applyBarBackground(*this, *hairline_, standardAppearance_);
}

void Toolbar::setStandardAppearance(BarAppearance appearance) {
  if (!setProperty(standardAppearance_, std::move(appearance), "standardAppearance")) return;
  applyBarBackground(*this, *hairline_, standardAppearance_);
}

void Toolbar::traitCollectionDidChange(const std::optional<TraitCollection>&) {
  applyBarBackground(*this, *hairline_, standardAppearance_);
}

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

void Toolbar::layoutSubviews() {
  hairline_->setFrame(Rect::make(bounds().minX(), bounds().minY(), bounds().width(), 1 / traitCollection().displayScale));
  // Natural widths for items and fixed spaces; flexible spaces share what is left.
  std::vector<double> widths(items_.size(), 0);
  double used = 0;
  std::size_t flexible = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto& item = items_[i];
    if (item->systemItem() == BarButtonSystemItem::FlexibleSpace) {
      ++flexible;
      continue;
    }
    if (item->width() > 0) widths[i] = item->width();
    else if (itemViews_[i]) widths[i] = std::max(itemViews_[i]->sizeThatFits({0, kHeight}).width, 30.0);
    used += widths[i];
  }
  auto isFlexibleAt = [&](std::size_t i) { return items_[i]->systemItem() == BarButtonSystemItem::FlexibleSpace; };
  // Neighbouring items keep a spacing between them; a flexible space takes its place.
  double spacing = 0;
  for (std::size_t i = 0; i + 1 < items_.size(); ++i) {
    if (!isFlexibleAt(i) && !isFlexibleAt(i + 1)) spacing += kItemSpacing;
  }
  double inner = bounds().width() - 2 * kEdgePadding;
  double share = flexible ? std::max(0.0, inner - used - spacing) / flexible : 0;
  double x = bounds().minX() + kEdgePadding;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    bool isFlexible = isFlexibleAt(i);
    double w = isFlexible ? share : widths[i];
    if (itemViews_[i]) {
      double h = items_[i]->customView() ? std::min(itemViews_[i]->bounds().height(), kHeight) : kHeight;
      if (h <= 0) h = kHeight;
      itemViews_[i]->setFrame(Rect::make(x, bounds().midY() - h / 2, w, h));
    }
    x += w;
    if (i + 1 < items_.size() && !isFlexible && !isFlexibleAt(i + 1)) x += kItemSpacing;
  }
}

}  // namespace ui
