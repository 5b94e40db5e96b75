#pragma once
// Colours as red, green, blue and alpha in 0...1, made from hue, saturation and brightness or taken
// from the platform's named system colours. A named system colour carries its dark variant and is
// resolved against a trait collection; the plain channels are its light appearance.
#include <optional>
#include <string>

#include "platform/ui/trait_collection.h"

namespace ui {

struct Color {
  struct Channels {
    double red = 0, green = 0, blue = 0, alpha = 1;
    friend bool operator==(const Channels&, const Channels&) = default;
  };

  constexpr Color(double r = 0, double g = 0, double b = 0, double a = 1) : red(r), green(g), blue(b), alpha(a) {}

  double red, green, blue, alpha;
  // The appearance under the dark interface style; none: the same in both.
  std::optional<Channels> dark;

  static Color colorWithRGBA(double red, double green, double blue, double alpha = 1);
  // Hue wraps around (1.0 is red again); saturation and brightness are clamped to 0...1.
  static Color colorWithHSBA(double hue, double saturation, double brightness, double alpha = 1);
  static Color colorWithWhite(double white, double alpha = 1);
  // A colour that looks like `light` in the light style and like `dark` in the dark one.
  static Color dynamicColor(const Color& light, const Color& dark);
  Color colorWithAlphaComponent(double alpha) const;

  bool isDynamic() const { return dark.has_value(); }
  // The plain colour seen under the traits' interface style.
  Color resolvedColorWithTraitCollection(const TraitCollection& traits) const;
  Color resolvedColorForStyle(UserInterfaceStyle style) const;

  // CSS text of the light appearance: "rgba(r, g, b, a)" with 0...255 channels.
  std::string cssString() const;

  static Color clearColor();
  static Color blackColor();
  static Color whiteColor();
  static Color grayColor();
  static Color lightGrayColor();
  static Color darkGrayColor();
  static Color labelColor();
  static Color secondaryLabelColor();
  static Color tertiaryLabelColor();
  static Color separatorColor();
  static Color systemBackgroundColor();
  static Color secondarySystemBackgroundColor();
  static Color systemGroupedBackgroundColor();
  static Color linkColor();
  static Color systemBlueColor();
  static Color systemRedColor();
  static Color systemGreenColor();
  static Color systemOrangeColor();
  static Color systemYellowColor();
  static Color systemPinkColor();
  static Color systemPurpleColor();
  static Color systemTealColor();
  static Color systemIndigoColor();
  static Color systemGrayColor();
  static Color systemGray2Color();
  static Color systemGray3Color();
  static Color systemGray4Color();
  static Color systemGray5Color();
  static Color systemGray6Color();

  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace ui
