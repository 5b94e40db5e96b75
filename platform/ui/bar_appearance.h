#pragma once
// How a bar draws its background, its hairline and its titles (the platform's bar appearance). The
// colours are dynamic; a bar resolves them against its own traits whenever they change, so a switch
// between light and dark reaches the presenter as plain colour changes of the bar's views.
#include <optional>

#include "platform/ui/color.h"
#include "platform/ui/trait_collection.h"

namespace ui {

class View;

enum class BarBackground { Default, Opaque, Transparent };

struct BarAppearance {
  BarBackground background = BarBackground::Default;
  // Over the background; none: the background's own colour.
  std::optional<Color> backgroundColor;
  // The hairline along the bar's edge toward the content; none: no hairline.
  std::optional<Color> shadowColor = Color::separatorColor();
  Color titleColor = Color::labelColor();

  // The platform's three starting points.
  static BarAppearance withDefaultBackground() { return {}; }
  static BarAppearance withOpaqueBackground();
  static BarAppearance withTransparentBackground();

  // The colour the bar is filled with under these traits.
  Color resolvedBackgroundColor(const TraitCollection& traits) const;
  std::optional<Color> resolvedShadowColor(const TraitCollection& traits) const;
  Color resolvedTitleColor(const TraitCollection& traits) const { return titleColor.resolvedColorWithTraitCollection(traits); }

  friend bool operator==(const BarAppearance&, const BarAppearance&) = default;
};

// Fills the bar view with the appearance's background for the bar's current traits and colours its
// hairline view (hidden without a shadow colour).
void applyBarBackground(View& bar, View& hairline, const BarAppearance& appearance);

}  // namespace ui
