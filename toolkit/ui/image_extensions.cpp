/*
 * Scales an image by drawing it into a new context at the main screen's scale; the fill and fit
 * helpers turn the side ratios into one factor for that scaler.
 */
#include "toolkit/ui/image_extensions.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/screen.h"

std::shared_ptr<ui::Image> imageByScaleFractor(const ui::Image& image, double factor) {
  if (image.isSymbolImage() || factor <= 0) return nullptr;
  ui::Size size{std::ceil(image.size().width * factor), std::ceil(image.size().height * factor)};
  ui::ImageContext context(size, ui::Screen::mainScreen()->scale());
  context.drawImage(image, {{0, 0}, size});
  return context.image();
}

namespace {
// A zero side gives 0 instead of dividing by zero; a factor of 0 makes the scaler answer no image.
double ratio(double target, double side) { return side > 0 ? target / side : 0; }
}  // namespace

std::shared_ptr<ui::Image> imageToFitAspectFillSize(const ui::Image& image, ui::Size size) {
  ui::Size own = image.size();
  // Example: a 100×50 image and a 40×40 size give ratios 0.4 and 0.8; fill takes 0.8 (80×40), fit
  // takes 0.4 (40×20).
  return imageByScaleFractor(image, std::max(ratio(size.width, own.width), ratio(size.height, own.height)));
}

std::shared_ptr<ui::Image> imageToFitAspectFitSize(const ui::Image& image, ui::Size size) {
  ui::Size own = image.size();
  return imageByScaleFractor(image, std::min(ratio(size.width, own.width), ratio(size.height, own.height)));
}

std::shared_ptr<ui::Image> horizontalFlippedImage(const ui::Image& image) { return image.horizontallyFlippedImage(); }
