/*
 * Writes model styling as CSS text. Numbers, colours and fonts are formatted without regard to
 * locale. boxStyle gathers a view's background, corners, border and shadow as declarations, with
 * colours resolved for the view's traits, and cssRule wraps them in a universal rule. A visual
 * effect view gets a made-up translucent material colour in place of its background. A toolbar
 * with no background gets its bar tint or a default tone, plus a top separator line.
 */
#include "platform/gtk/style.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/ui/elevation.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/visual_effect_view.h"

namespace gtk {

std::string cssNumber(double value) {
  char buffer[32];
  // Rounds to three decimals before formatting, and to_chars ignores the locale, so 1.23456
  // becomes "1.235" with a dot everywhere; if formatting fails the text is "0".
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::round(value * 1000) / 1000);
  return error == std::errc() ? std::string(buffer, end) : "0";
}

std::string cssColor(const ui::Color& color) {
  // Each channel is scaled to 0–255 and clamped, so 0.5 gives 128 (lround of 127.5) and an
  // out-of-range 1.2 gives 255.
  auto channel = [](double v) { return std::to_string(std::clamp(static_cast<int>(std::lround(v * 255)), 0, 255)); };
  return "rgba(" + channel(color.red) + "," + channel(color.green) + "," + channel(color.blue) + "," +
         cssNumber(std::clamp(color.alpha, 0.0, 1.0)) + ")";
}

// The weight is clamped to 100–900, the range CSS font-weight takes; the point size is written as
// px.
std::string cssFont(const ui::Font& font, double pointSize) {
  return "font-family:\"" + font.familyName() + "\";font-size:" + cssNumber(pointSize) +
         "px;font-weight:" + std::to_string(std::clamp(font.weightClass(), 100u, 900u)) +
         ";font-style:" + (font.isItalic() ? "italic" : "normal") + ";";
}

namespace {

// The translucent material a blur stands for, light or dark as the effect and the traits say.
ui::Color materialColor(ui::BlurEffectStyle effect, ui::UserInterfaceStyle style) {
  using ui::BlurEffectStyle;
  // Dark when the effect is Dark, and for any effect other than Light or ExtraLight, when the
  // traits are dark.
  bool dark =
      effect == BlurEffectStyle::Dark || (effect != BlurEffectStyle::ExtraLight && effect != BlurEffectStyle::Light &&
                                          style == ui::UserInterfaceStyle::Dark);
  // Thinner materials are more see-through: ultra-thin 0.6, thin 0.72, every other effect 0.85.
  double alpha = effect == BlurEffectStyle::SystemUltraThinMaterial ? 0.6
                 : effect == BlurEffectStyle::SystemThinMaterial    ? 0.72
                                                                    : 0.85;
  return dark ? ui::Color::colorWithWhite(0.12, alpha) : ui::Color::colorWithWhite(0.97, alpha);
}

}  // namespace

std::string cssColorIn(const ui::View& view, const ui::Color& color) {
  return cssColor(ui::resolvedColorInView(color, view));
}

std::string boxStyle(const ui::View& view) {
  ui::TraitCollection traits = view.traitCollection();
  auto resolve = [&](const ui::Color& c) { return cssColor(ui::resolvedColorInView(c, view)); };
  std::string style;
  std::optional<ui::Color> background = view.backgroundColor();
  // A visual effect view's own background colour is replaced by the material, whatever it was set
  // to.
  if (auto* effect = dynamic_cast<const ui::VisualEffectView*>(&view)) {
    background = materialColor(effect->effect(), traits.userInterfaceStyle);
  } else if (auto* toolbar = dynamic_cast<const ui::Toolbar*>(&view); toolbar && !background) {
    background = toolbar->barTintColor().value_or(
        toolbar->barStyle() == ui::BarStyle::Black
            ? ui::Color::colorWithWhite(0.1)
            : ui::Color::dynamicColor(ui::Color::colorWithWhite(0.97), ui::Color::colorWithWhite(0.11)));
    style += "border-top:1px solid " + resolve(ui::Color::separatorColor()) + ";";
  }
  if (background) style += "background:" + resolve(*background) + ";";
  const ui::LayerStyle& layer = view.layer();
  if (layer.cornerRadius > 0) style += "border-radius:" + cssNumber(layer.cornerRadius) + "px;";
  if (layer.borderWidth > 0) {
    style += "border:" + cssNumber(layer.borderWidth) + "px solid " + resolve(layer.borderColor) + ";";
  }
  // The shadow opacity scales the colour's own alpha, so alpha 0.5 with opacity 0.4 gives 0.2; the
  // offset becomes CSS x and y and the radius the blur.
  if (layer.shadowColor && layer.shadowOpacity > 0) {
    ui::Color shadow = layer.shadowColor->resolvedColorWithTraitCollection(traits);
    shadow = shadow.colorWithAlphaComponent(shadow.alpha * layer.shadowOpacity);
    style += "box-shadow:" + cssNumber(layer.shadowOffset.width) + "px " + cssNumber(layer.shadowOffset.height) +
             "px " + cssNumber(layer.shadowRadius) + "px " + cssColor(shadow) + ";";
  }
  return style;
}

std::string cssRule(const std::string& declarations) {
  // Empty declarations give an empty string, so a widget with no styling gets no rule at all.
  return declarations.empty() ? std::string() : "*{" + declarations + "}";
}

}  // namespace gtk
