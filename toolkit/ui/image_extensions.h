#pragma once
// The toolkit's image helpers: scaling by a factor or to cover or fit a size, and mirroring.
#include <memory>

#include "platform/ui/image.h"

// A new image of ceil(width × factor) by ceil(height × factor) points at the main screen's scale,
// the source stretched over the whole of it.
std::shared_ptr<ui::Image> imageByScaleFractor(const ui::Image& image, double factor);
// Scaled by the larger of the two side ratios, so that the size is covered (aspect kept).
std::shared_ptr<ui::Image> imageToFitAspectFillSize(const ui::Image& image, ui::Size size);
// Scaled by the smaller of the two side ratios, so that the image fits inside the size.
std::shared_ptr<ui::Image> imageToFitAspectFitSize(const ui::Image& image, ui::Size size);
// The same size, mirrored left to right.
std::shared_ptr<ui::Image> horizontalFlippedImage(const ui::Image& image);
