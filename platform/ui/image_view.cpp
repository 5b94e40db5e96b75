/*
 * Shows one image, a highlighted alternative, or a timed sequence of frames. The only animation
 * state is a start time taken from the main run loop. Which frame shows, and whether the animation
 * is still running, are computed from the current time on each query, with no timer. Changes are
 * reported through setProperty and didChange under the names image, animationImages and animating.
 */
#include "platform/ui/image_view.h"

#include <cmath>

#include "platform/dispatch/run_loop.h"

namespace ui {

std::shared_ptr<ImageView> ImageView::initWithImage(std::shared_ptr<Image> image) {
  // The frame takes the image's point size at origin 0, 0. A null image leaves an empty frame.
  auto view = std::make_shared<ImageView>(Rect{});
  if (image) view->setFrame({{0, 0}, image->size()});
  view->setImage(std::move(image));
  return view;
}

ImageView::ImageView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

void ImageView::setImage(std::shared_ptr<Image> image) { setProperty(image_, std::move(image), "image"); }

void ImageView::setAnimationImages(std::vector<std::shared_ptr<Image>> images) {
  // Clearing the frames also stops any animation, without a didChange for animating.
  if (images.empty()) animationStart_.reset();
  setProperty(animationImages_, std::move(images), "animationImages");
}

double ImageView::animationDuration() const {
  // With no explicit duration each frame lasts 1/30 second, so 15 frames make 0.5 seconds.
  return animationDuration_ > 0 ? animationDuration_ : animationImages_.size() / 30.0;
}

void ImageView::startAnimating() {
  if (animationImages_.empty()) return;
  animationStart_ = dispatch::RunLoop::main().now();
  didChange("animating");
}

void ImageView::stopAnimating() {
  if (!animationStart_) return;
  animationStart_.reset();
  didChange("animating");
}

bool ImageView::isAnimating() const {
  if (!animationStart_ || animationImages_.empty()) return false;
  // A repeat count of 0 or less repeats forever. Otherwise the animation ends by itself after
  // duration × count; 0.5 s × 3 ends it 1.5 s after the start.
  if (repeatCount_ <= 0) return true;
  return dispatch::RunLoop::main().now() - *animationStart_ < animationDuration() * repeatCount_;
}

std::shared_ptr<Image> ImageView::displayedImage() const {
  // Outside an animation the highlighted image is shown only when highlighted_ is set and that
  // image exists.
  if (!isAnimating()) return highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
  double cycle = animationDuration();
  double t = std::fmod(dispatch::RunLoop::main().now() - *animationStart_, cycle);
  // With 10 frames over 1 s, 0.35 s into a cycle picks index 3. The min keeps floating-point
  // rounding from producing the frame count as an index.
  auto index = static_cast<std::size_t>(t / cycle * animationImages_.size());
  return animationImages_[std::min(index, animationImages_.size() - 1)];
}

Size ImageView::sizeThatFits(Size) const { return intrinsicContentSize(); }

Size ImageView::intrinsicContentSize() const {
  if (image_) return image_->size();
  // Without an image, the first frame gives the view its size.
  if (!animationImages_.empty() && animationImages_.front()) return animationImages_.front()->size();
  return {0, 0};
}

}  // namespace ui
