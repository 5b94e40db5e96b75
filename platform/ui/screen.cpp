#include "platform/ui/screen.h"

#include <algorithm>

namespace ui {

namespace {
// The darkest the overlay gets, so that the lowest brightness still shows the page.
constexpr double kDarkestOverlay = 0.8;
}

std::shared_ptr<Screen> Screen::mainScreen() {
  static std::shared_ptr<Screen> screen = std::make_shared<Screen>();
  return screen;
}

void Screen::setBrightness(double brightness) { setProperty(brightness_, std::clamp(brightness, 0.0, 1.0), "brightness"); }

double Screen::dimmingOverlayAlpha() const { return (1 - brightness_) * kDarkestOverlay; }

}  // namespace ui
