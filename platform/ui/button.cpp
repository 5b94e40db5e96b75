/*
 * Keeps per-state titles, images and title colours in maps and shows the ones for the current
 * state in a label and an image view that it owns as subviews. Every setter and every change of
 * enabled, selected, highlighted or tint calls refresh, which copies the current values into those
 * subviews and asks for layout. layoutSubviews then centres image and title side by side inside
 * the content insets. sizeThatFits first asks ControlMeasurer and otherwise adds up the same
 * pieces.
 */
#include "platform/ui/button.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/control_measurer.h"

namespace ui {

namespace {
// The space between a button's image and its title.
constexpr double kImageTitleSpacing = 4;
}

std::shared_ptr<Button> Button::buttonWithType(ButtonType type) { return std::make_shared<Button>(type); }

std::shared_ptr<Button> Button::systemButtonWithImage(std::shared_ptr<Image> image, TargetAction action) {
  auto button = buttonWithType(ButtonType::System);
  button->setImage(std::move(image));
  button->addTarget(std::move(action), ControlEventTouchUpInside);
  return button;
}

Button::Button(ButtonType type) : Control(Rect{}), type_(type) {
  titleLabel_ = std::make_shared<Label>();
  // System buttons get a 15-point system font, the other types 18.
  titleLabel_->setFont(Font::systemFontOfSize(type == ButtonType::System ? 15 : 18));
  imageView_ = std::make_shared<ImageView>();
  addSubview(imageView_);
  addSubview(titleLabel_);
  setOpaque(false);
  refresh();
}

// The state is matched as a whole key, so selected plus highlighted does not find a value set for
// selected alone. An entry that is empty (no title, a null image, no colour) also falls back to
// the normal entry, and with no normal entry the answer is an empty T.
template <class T>
T Button::forState(const std::map<unsigned, T>& values, unsigned state) const {
  auto it = values.find(state);
  if (it != values.end() && it->second) return it->second;
  auto normal = values.find(ControlStateNormal);
  return normal != values.end() ? normal->second : T{};
}

std::optional<std::string> Button::titleForState(unsigned state) const { return forState(titles_, state); }
std::shared_ptr<Image> Button::imageForState(unsigned state) const { return forState(images_, state); }
std::optional<Color> Button::titleColorForState(unsigned state) const { return forState(titleColors_, state); }

void Button::setTitle(std::optional<std::string> title, unsigned state) {
  // Storing an empty value for a state leaves an entry that forState skips, so that state shows
  // the normal value.
  titles_[state] = std::move(title);
  refresh();
}

void Button::setImage(std::shared_ptr<Image> image, unsigned state) {
  images_[state] = std::move(image);
  refresh();
}

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
  titleColors_[state] = std::move(color);
  refresh();
}

std::string Button::currentTitle() const { return titleForState(state()).value_or(""); }
std::shared_ptr<Image> Button::currentImage() const { return imageForState(state()); }

Color Button::currentTitleColor() const {
  // An explicit colour wins; a system button then uses the tint, or grey while disabled; any other
  // type falls back to white.
  if (auto color = titleColorForState(state())) return *color;
  if (type_ == ButtonType::System) {
    return isEnabled() ? tintColor() : Color::systemGrayColor();
  }
  return Color::whiteColor();
}

void Button::setContentEdgeInsets(EdgeInsets insets) {
  if (setProperty(contentEdgeInsets_, insets, "contentEdgeInsets")) setNeedsLayout();
}

void Button::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  refresh();
}

void Button::setSelected(bool selected) {
  Control::setSelected(selected);
  refresh();
}

void Button::setHighlighted(bool highlighted) {
  Control::setHighlighted(highlighted);
  refresh();
}

void Button::refresh() {
  titleLabel_->setText(currentTitle());
  titleLabel_->setTextColor(currentTitleColor());
  // An empty title hides the label, and sizeThatFits and layout then give it no width.
  titleLabel_->setHidden(currentTitle().empty());
  imageView_->setImage(currentImage());
  imageView_->setHidden(!currentImage());
  setNeedsLayout();
}

Size Button::sizeThatFits(Size size) const {
  if (auto measured = ControlMeasurer::measure(*this, size)) return *measured;
  Size title = currentTitle().empty() ? Size{} : titleLabel_->sizeThatFits({});
  Size image = currentImage() ? currentImage()->size() : Size{};
  // Image 20x20 and title 40x18 with no insets give width 20 + 4 + 40 = 64 and height 20; the gap
  // is added only when both have width.
  double gap = title.width > 0 && image.width > 0 ? kImageTitleSpacing : 0;
  // Rounded up to whole points so the title is not clipped.
  return {std::ceil(image.width + gap + title.width + contentEdgeInsets_.left + contentEdgeInsets_.right),
          std::ceil(std::max(image.height, title.height) + contentEdgeInsets_.top + contentEdgeInsets_.bottom)};
}

void Button::layoutSubviews() {
  // The image, then the title, centred together in the content area.
  Rect content = bounds().inset(contentEdgeInsets_);
  Size title = currentTitle().empty() ? Size{} : titleLabel_->sizeThatFits({});
  Size image = currentImage() ? currentImage()->size() : Size{};
  double gap = title.width > 0 && image.width > 0 ? kImageTitleSpacing : 0;
  // The title shrinks to the width left after the image and gap, but not below 0; the image always
  // keeps its size.
  title.width = std::min(title.width, std::max(0.0, content.width() - image.width - gap));
  // Centres the whole group: with content midX 50 and a group width of 64, the image starts at 18
  // and the title at 42.
  double x = content.midX() - (image.width + gap + title.width) / 2;
  imageView_->setFrame(Rect::make(x, content.midY() - image.height / 2, image.width, image.height));
  titleLabel_->setFrame(Rect::make(x + image.width + gap, content.midY() - title.height / 2, title.width, title.height));
}

}  // namespace ui
