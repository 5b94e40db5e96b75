/*
 * Builds colours from clamped channels, from hue, saturation and brightness, or from grey levels,
 * and pairs a light colour with a dark one for the named system colours. A dynamic colour keeps
 * its light channels in the main fields and its dark ones in `dark`. Resolving against a style
 * returns a plain colour with no dark part. Alpha changes apply to both appearances, while the CSS
 * text uses the light channels only.
 */
#include "platform/ui/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui {

namespace {
// Pins a value into 0...1, so out-of-range channels are clamped, not rejected.
double unit(double v) { return std::clamp(v, 0.0, 1.0); }
// Takes channels in 0...255 and alpha as given. No clamping is done, since callers here pass
// values that are already in range.
Color rgb255(int r, int g, int b, double alpha = 1) { return Color{r / 255.0, g / 255.0, b / 255.0, alpha}; }
Color named(const Color& light, const Color& dark) { return Color::dynamicColor(light, dark); }
}  // namespace

Color Color::colorWithRGBA(double red, double green, double blue, double alpha) {
  // Every channel, alpha included, is clamped. Example: (1.2, −0.1, 0.5) becomes (1, 0, 0.5).
  return Color{unit(red), unit(green), unit(blue), unit(alpha)};
}

Color Color::colorWithHSBA(double hue, double saturation, double brightness, double alpha) {
  // Keeps only the fractional part, so 1.25 and −0.75 both become 0.25.
  double h = hue - std::floor(hue);
  double s = unit(saturation), v = unit(brightness);
  double sector = h * 6;
  // The hue wheel is cut into six sectors. The % 6 folds a product that rounds up to 6 back to
  // sector 0.
  int i = static_cast<int>(sector) % 6;
  double f = sector - std::floor(sector);
  // Example: hue 0.25 with full saturation and brightness gives sector 1.5, i = 1 and f = 0.5.
  // That makes p = 0 and q = 0.5, so case 1 yields (0.5, 1, 0).
  double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return colorWithRGBA(v, t, p, alpha);
    case 1: return colorWithRGBA(q, v, p, alpha);
    case 2: return colorWithRGBA(p, v, t, alpha);
    case 3: return colorWithRGBA(p, q, v, alpha);
    case 4: return colorWithRGBA(t, p, v, alpha);
    default: return colorWithRGBA(v, p, q, alpha);
  }
}

Color Color::colorWithWhite(double white, double alpha) { return colorWithRGBA(white, white, white, alpha); }

Color Color::colorWithAlphaComponent(double a) const {
  Color c = *this;
  c.alpha = unit(a);
  // The dark appearance gets the same alpha, so a translucent dynamic colour stays translucent in
  // both styles.
  if (c.dark) c.dark->alpha = unit(a);
  return c;
}

Color Color::dynamicColor(const Color& light, const Color& darkColor) {
  // The copy keeps the light colour's channels. Any dark variant `light` already had is replaced,
  // and only the dark colour's plain channels are kept.
  Color c = light;
  c.dark = Channels{darkColor.red, darkColor.green, darkColor.blue, darkColor.alpha};
  return c;
}

Color Color::resolvedColorForStyle(UserInterfaceStyle style) const {
  // Colours without a dark variant look the same under every style. The result never carries a
  // dark part.
  if (style == UserInterfaceStyle::Dark && dark) return Color{dark->red, dark->green, dark->blue, dark->alpha};
  return Color{red, green, blue, alpha};
}

Color Color::resolvedColorWithTraitCollection(const TraitCollection& traits) const {
  return resolvedColorForStyle(traits.userInterfaceStyle);
}

std::string Color::cssString() const {
  char buffer[64];
  // Channels are rounded to the nearest step, so 0.5 becomes lround(127.5) = 128. Alpha is printed
  // with %g, so 1 prints as "1" and 0.6 as "0.6".
  std::snprintf(buffer, sizeof buffer, "rgba(%d, %d, %d, %g)", static_cast<int>(std::lround(red * 255)),
                static_cast<int>(std::lround(green * 255)), static_cast<int>(std::lround(blue * 255)), alpha);
  return buffer;
}

// Black channels with zero alpha, built directly rather than through colorWithWhite.
Color Color::clearColor() { return Color{0, 0, 0, 0}; }
Color Color::blackColor() { return colorWithWhite(0); }
Color Color::whiteColor() { return colorWithWhite(1); }
Color Color::grayColor() { return colorWithWhite(0.5); }
// Grey levels as fractions of full white. These plain colours have no dark variant.
Color Color::lightGrayColor() { return colorWithWhite(2.0 / 3); }
Color Color::darkGrayColor() { return colorWithWhite(1.0 / 3); }
// The named system colours: light appearance, then dark.
Color Color::labelColor() { return named(blackColor(), whiteColor()); }
Color Color::secondaryLabelColor() { return named(rgb255(60, 60, 67, 0.6), rgb255(235, 235, 245, 0.6)); }
Color Color::tertiaryLabelColor() { return named(rgb255(60, 60, 67, 0.3), rgb255(235, 235, 245, 0.3)); }
Color Color::separatorColor() { return named(rgb255(60, 60, 67, 0.29), rgb255(84, 84, 88, 0.6)); }
Color Color::systemBackgroundColor() { return named(whiteColor(), blackColor()); }
Color Color::secondarySystemBackgroundColor() { return named(rgb255(242, 242, 247), rgb255(28, 28, 30)); }
Color Color::systemGroupedBackgroundColor() { return named(rgb255(242, 242, 247), blackColor()); }
Color Color::linkColor() { return named(rgb255(0, 122, 255), rgb255(9, 132, 255)); }
Color Color::systemBlueColor() { return named(rgb255(0, 122, 255), rgb255(10, 132, 255)); }
Color Color::systemRedColor() { return named(rgb255(255, 59, 48), rgb255(255, 69, 58)); }
Color Color::systemGreenColor() { return named(rgb255(52, 199, 89), rgb255(48, 209, 88)); }
Color Color::systemOrangeColor() { return named(rgb255(255, 149, 0), rgb255(255, 159, 10)); }
Color Color::systemYellowColor() { return named(rgb255(255, 204, 0), rgb255(255, 214, 10)); }
Color Color::systemPinkColor() { return named(rgb255(255, 45, 85), rgb255(255, 55, 95)); }
Color Color::systemPurpleColor() { return named(rgb255(175, 82, 222), rgb255(191, 90, 242)); }
Color Color::systemTealColor() { return named(rgb255(48, 176, 199), rgb255(64, 200, 224)); }
Color Color::systemIndigoColor() { return named(rgb255(88, 86, 214), rgb255(94, 92, 230)); }
// The light and dark values match, but named still attaches a dark variant, so isDynamic reports
// true.
Color Color::systemGrayColor() { return named(rgb255(142, 142, 147), rgb255(142, 142, 147)); }
Color Color::systemGray2Color() { return named(rgb255(174, 174, 178), rgb255(99, 99, 102)); }
Color Color::systemGray3Color() { return named(rgb255(199, 199, 204), rgb255(72, 72, 74)); }
Color Color::systemGray4Color() { return named(rgb255(209, 209, 214), rgb255(58, 58, 60)); }
Color Color::systemGray5Color() { return named(rgb255(229, 229, 234), rgb255(44, 44, 46)); }
Color Color::systemGray6Color() { return named(rgb255(242, 242, 247), rgb255(28, 28, 30)); }

}  // namespace ui
