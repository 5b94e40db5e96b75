#include "platform/gtk/style.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/gtk/table_cell_drawing.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/visual_effect_view.h"

namespace gtk {

std::string cssNumber(double value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::round(value * 1000) / 1000);
  return error == std::errc() ? std::string(buffer, end) : "0";
}

std::string cssColor(const ui::Color& color) {
  auto channel = [](double v) { return std::to_string(std::clamp(static_cast<int>(std::lround(v * 255)), 0, 255)); };
  return "rgba(" + channel(color.red) + "," + channel(color.green) + "," + channel(color.blue) + "," +
         cssNumber(std::clamp(color.alpha, 0.0, 1.0)) + ")";
}

std::string cssFont(const ui::Font& font, double pointSize) {
  return "font-family:\"" + font.familyName() + "\";font-size:" + cssNumber(pointSize) +
         "px;font-weight:" + std::to_string(std::clamp(font.weightClass(), 100u, 900u)) +
         ";font-style:" + (font.isItalic() ? "italic" : "normal") + ";";
}

namespace {

// The translucent material a blur stands for, light or dark as the effect and the traits say.
ui::Color materialColor(ui::BlurEffectStyle effect, ui::UserInterfaceStyle style) {
  using ui::BlurEffectStyle;
  bool dark =
      effect == BlurEffectStyle::Dark || (effect != BlurEffectStyle::ExtraLight && effect != BlurEffectStyle::Light &&
                                          style == ui::UserInterfaceStyle::Dark);
  double alpha = effect == BlurEffectStyle::SystemUltraThinMaterial ? 0.6
                 : effect == BlurEffectStyle::SystemThinMaterial    ? 0.72
                                                                    : 0.85;
  return dark ? ui::Color::colorWithWhite(0.12, alpha) : ui::Color::colorWithWhite(0.97, alpha);
}

}  // namespace

std::string styleOf(const ui::View& view, Kind kind) {
  ui::TraitCollection traits = view.traitCollection();
  auto resolve = [&](const ui::Color& c) { return cssColor(c.resolvedColorWithTraitCollection(traits)); };
  std::string style;
  std::optional<ui::Color> background = view.backgroundColor();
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
  if (layer.shadowColor && layer.shadowOpacity > 0) {
    ui::Color shadow = layer.shadowColor->resolvedColorWithTraitCollection(traits);
    shadow = shadow.colorWithAlphaComponent(shadow.alpha * layer.shadowOpacity);
    style += "box-shadow:" + cssNumber(layer.shadowOffset.width) + "px " + cssNumber(layer.shadowOffset.height) +
             "px " + cssNumber(layer.shadowRadius) + "px " + cssColor(shadow) + ";";
  }
  switch (kind) {
    case Kind::Label: {
      auto& label = static_cast<const ui::Label&>(view);
      style += "color:" + resolve(label.textColor()) + ";" + cssFont(*label.font(), label.displayedFontSize());
      break;
    }
    case Kind::Button: {
      auto& button = static_cast<const ui::Button&>(view);
      // A symbol drawn in a colour of its own (a tree's gray leaf mark) keeps it: the symbol takes the
      // button's text colour, which is the tint otherwise.
      auto picture = button.currentImage();
      std::optional<ui::Color> own;
      if (picture && picture->isSymbolImage() && picture->renderingMode() == ui::ImageRenderingMode::AlwaysOriginal &&
          button.currentTitle().empty())
        own = picture->tintColor();
      style += "color:" + resolve(accessoryViewColor(view).value_or(own.value_or(button.currentTitleColor()))) + ";" +
               cssFont(*button.titleLabel()->font(), button.titleLabel()->font()->pointSize());
      if (background) style += "background-image:none;";
      break;
    }
    case Kind::TextField: {
      auto& field = static_cast<const ui::TextField&>(view);
      style += "color:" + resolve(field.textColor()) + ";" + cssFont(*field.font(), field.font()->pointSize());
      break;
    }
    case Kind::TextView: {
      auto& text = static_cast<const ui::TextView&>(view);
      style += "color:" + resolve(text.textColor()) + ";" + cssFont(*text.font(), text.font()->pointSize());
      break;
    }
    case Kind::Spinner: {
      auto& spinner = static_cast<const ui::ActivityIndicator&>(view);
      if (spinner.color()) style += "color:" + resolve(*spinner.color()) + ";";
      break;
    }
    case Kind::Switch: {
      auto& control = static_cast<const ui::Switch&>(view);
      if (control.onTintColor()) {
        // The provider is the widget's own: `*` is the switch itself.
        return "*{" + style + "} *:checked{background:" + resolve(*control.onTintColor()) + ";}";
      }
      break;
    }
    case Kind::Table:
      // Only the scrolled window itself: its undershoot and overshoot nodes would take the background too.
      return style.empty() ? std::string() : "scrolledwindow{" + style + "}";
    default:
      break;
  }
  return style.empty() ? std::string() : "*{" + style + "}";
}

void applyStyle(Node& node, const std::string& style) {
  if (style == node.appliedStyle) return;
  node.appliedStyle = style;
  GtkWidget* widget = node.focusable && node.kind == Kind::TextView ? node.focusable : node.widget;
  if (!node.css) {
    node.css = gtk_css_provider_new();
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(node.css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  gtk_css_provider_load_from_data(node.css, style.c_str(), static_cast<gssize>(style.size()));
}

void releaseStyle(Node& node) {
  if (!node.css) return;
  GtkWidget* widget = node.focusable && node.kind == Kind::TextView ? node.focusable : node.widget;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_style_context_remove_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(node.css));
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_object_unref(node.css);
  node.css = nullptr;
  node.appliedStyle.clear();
}

}  // namespace gtk
