#include "platform/ui/bar_appearance.h"

#include "platform/ui/elevation.h"
#include "platform/ui/view.h"

namespace ui {

namespace {
// The material of a default bar. Drawn without a blur, a translucent bar would show what lies under
// it sharply enough to read (a sheet's bars over the page's bar): on the desktop it is opaque.
Color defaultMaterial() {
  return Color::dynamicColor(Color::colorWithWhite(0.97), Color::colorWithWhite(0.11));
}
}  // namespace

BarAppearance BarAppearance::withOpaqueBackground() {
  BarAppearance appearance;
  appearance.background = BarBackground::Opaque;
  return appearance;
}

BarAppearance BarAppearance::withTransparentBackground() {
  BarAppearance appearance;
  appearance.background = BarBackground::Transparent;
  appearance.shadowColor.reset();
  return appearance;
}

Color BarAppearance::resolvedBackgroundColor(const TraitCollection& traits) const {
  if (backgroundColor) return backgroundColor->resolvedColorWithTraitCollection(traits);
  switch (background) {
    case BarBackground::Opaque: return Color::systemBackgroundColor().resolvedColorWithTraitCollection(traits);
    case BarBackground::Transparent: return Color::clearColor();
    case BarBackground::Default: break;
  }
  return defaultMaterial().resolvedColorWithTraitCollection(traits);
}

std::optional<Color> BarAppearance::resolvedShadowColor(const TraitCollection& traits) const {
  if (!shadowColor) return std::nullopt;
  return shadowColor->resolvedColorWithTraitCollection(traits);
}

void applyBarBackground(View& bar, View& hairline, const BarAppearance& appearance) {
  const TraitCollection traits = bar.traitCollection();
  // A bar of a system background is as light as the sheet or popover it lies in.
  if (appearance.backgroundColor)
    bar.setBackgroundColor(resolvedColorInView(*appearance.backgroundColor, bar));
  else if (appearance.background == BarBackground::Opaque)
    bar.setBackgroundColor(resolvedColorInView(Color::systemBackgroundColor(), bar));
  else
    bar.setBackgroundColor(appearance.resolvedBackgroundColor(traits));
  std::optional<Color> shadow = appearance.resolvedShadowColor(traits);
  hairline.setHidden(!shadow);
  if (shadow) hairline.setBackgroundColor(*shadow);
}

}  // namespace ui
