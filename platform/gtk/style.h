#pragma once
// The CSS of a view's own widget: its background, corners, border and shadow, and for text its
// colour and font, with the model's colours resolved for the view's traits. Every widget that needs
// any gets a style provider of its own.
#include <string>

#include "platform/gtk/mirror.h"
#include "platform/ui/color.h"
#include "platform/ui/font.h"

namespace gtk {

// CSS numbers and colours, written the same whatever the locale.
std::string cssNumber(double value);
std::string cssColor(const ui::Color& color);
std::string cssFont(const ui::Font& font, double pointSize);

std::string styleOf(const ui::View& view, Kind kind);
// Loads the style into the node's own provider, unless it is the one already loaded.
void applyStyle(Node& node, const std::string& style);
void releaseStyle(Node& node);

}  // namespace gtk
