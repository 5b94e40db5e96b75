#pragma once
// The CSS of a view's own widget: its background, corners, border and shadow, and for text its
// colour and font, with the model's colours resolved for the view's traits. Every widget that needs
// any gets a style provider of its own (Mirror::applyStyle); each kind adds its own declarations to
// the box's (Mirror::style).
#include <string>

#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/view.h"

namespace gtk {

// CSS numbers and colours, written the same whatever the locale.
std::string cssNumber(double value);
std::string cssColor(const ui::Color& color);
std::string cssFont(const ui::Font& font, double pointSize);
// The colour in the view's appearance, as CSS.
std::string cssColorIn(const ui::View& view, const ui::Color& color);

// The declarations of the view's box: background, corners, border, shadow.
std::string boxStyle(const ui::View& view);
// The declarations as the rule of the widget's own provider; empty for none.
std::string cssRule(const std::string& declarations);

}  // namespace gtk
