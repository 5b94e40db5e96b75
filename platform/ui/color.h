#pragma once
// Colours as red, green, blue and alpha in 0...1, made from hue, saturation and brightness or taken
// from the platform's named system colours (their light-appearance values, fixed).
#include <string>

namespace ui {

struct Color {
  double red = 0, green = 0, blue = 0, alpha = 1;

  static Color colorWithRGBA(double red, double green, double blue, double alpha = 1);
  // Hue wraps around (1.0 is red again); saturation and brightness are clamped to 0...1.
  static Color colorWithHSBA(double hue, double saturation, double brightness, double alpha = 1);
  static Color colorWithWhite(double white, double alpha = 1);
  Color colorWithAlphaComponent(double alpha) const;

  // CSS text: "rgba(r, g, b, a)" with 0...255 channels.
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
