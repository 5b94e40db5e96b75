#include "platform/ui/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui {

namespace {
double unit(double v) { return std::clamp(v, 0.0, 1.0); }
Color rgb255(int r, int g, int b, double alpha = 1) { return Color{r / 255.0, g / 255.0, b / 255.0, alpha}; }
}  // namespace

Color Color::colorWithRGBA(double red, double green, double blue, double alpha) {
  return Color{unit(red), unit(green), unit(blue), unit(alpha)};
}

Color Color::colorWithHSBA(double hue, double saturation, double brightness, double alpha) {
  double h = hue - std::floor(hue);
  double s = unit(saturation), v = unit(brightness);
  double sector = h * 6;
  int i = static_cast<int>(sector) % 6;
  double f = sector - std::floor(sector);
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

Color Color::colorWithAlphaComponent(double a) const { return Color{red, green, blue, unit(a)}; }

std::string Color::cssString() const {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "rgba(%d, %d, %d, %g)", static_cast<int>(std::lround(red * 255)),
                static_cast<int>(std::lround(green * 255)), static_cast<int>(std::lround(blue * 255)), alpha);
  return buffer;
}

Color Color::clearColor() { return Color{0, 0, 0, 0}; }
Color Color::blackColor() { return colorWithWhite(0); }
Color Color::whiteColor() { return colorWithWhite(1); }
Color Color::grayColor() { return colorWithWhite(0.5); }
Color Color::lightGrayColor() { return colorWithWhite(2.0 / 3); }
Color Color::darkGrayColor() { return colorWithWhite(1.0 / 3); }
Color Color::labelColor() { return blackColor(); }
Color Color::secondaryLabelColor() { return rgb255(60, 60, 67, 0.6); }
Color Color::tertiaryLabelColor() { return rgb255(60, 60, 67, 0.3); }
Color Color::separatorColor() { return rgb255(60, 60, 67, 0.29); }
Color Color::systemBackgroundColor() { return whiteColor(); }
Color Color::secondarySystemBackgroundColor() { return rgb255(242, 242, 247); }
Color Color::systemGroupedBackgroundColor() { return rgb255(242, 242, 247); }
Color Color::linkColor() { return rgb255(0, 122, 255); }
Color Color::systemBlueColor() { return rgb255(0, 122, 255); }
Color Color::systemRedColor() { return rgb255(255, 59, 48); }
Color Color::systemGreenColor() { return rgb255(52, 199, 89); }
Color Color::systemOrangeColor() { return rgb255(255, 149, 0); }
Color Color::systemYellowColor() { return rgb255(255, 204, 0); }
Color Color::systemPinkColor() { return rgb255(255, 45, 85); }
Color Color::systemPurpleColor() { return rgb255(175, 82, 222); }
Color Color::systemTealColor() { return rgb255(48, 176, 199); }
Color Color::systemIndigoColor() { return rgb255(88, 86, 214); }
Color Color::systemGrayColor() { return rgb255(142, 142, 147); }
Color Color::systemGray2Color() { return rgb255(174, 174, 178); }
Color Color::systemGray3Color() { return rgb255(199, 199, 204); }
Color Color::systemGray4Color() { return rgb255(209, 209, 214); }
Color Color::systemGray5Color() { return rgb255(229, 229, 234); }
Color Color::systemGray6Color() { return rgb255(242, 242, 247); }

}  // namespace ui
