#pragma once
// Shows a picture (or a highlighted one), fitted by its content mode, or plays a list of pictures
// as an animation over a duration on the run loop's clock.
#include <memory>
#include <vector>

#include "platform/ui/image.h"
#include "platform/ui/view.h"

namespace ui {

class ImageView : public View {
 public:
  static std::shared_ptr<ImageView> initWithImage(std::shared_ptr<Image> image);
  explicit ImageView(Rect frame = {});
  std::string className() const override { return "UIImageView"; }

  const std::shared_ptr<Image>& image() const { return image_; }
  void setImage(std::shared_ptr<Image> image);
  const std::shared_ptr<Image>& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(std::shared_ptr<Image> image) { setProperty(highlightedImage_, std::move(image), "highlightedImage"); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { setProperty(highlighted_, highlighted, "highlighted"); }

  const std::vector<std::shared_ptr<Image>>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<std::shared_ptr<Image>> images);
  // One cycle through the pictures; 0: a thirtieth of a second per picture.
  double animationDuration() const;
  void setAnimationDuration(double seconds) { setProperty(animationDuration_, seconds, "animationDuration"); }
  // 0: repeats forever.
  int animationRepeatCount() const { return repeatCount_; }
  void setAnimationRepeatCount(int count) { setProperty(repeatCount_, count, "animationRepeatCount"); }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const;
  // The picture of the animation shown now (by the run loop's clock); the image when not animating.
  std::shared_ptr<Image> displayedImage() const;

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;

 private:
  std::shared_ptr<Image> image_, highlightedImage_;
  bool highlighted_ = false;
  std::vector<std::shared_ptr<Image>> animationImages_;
  double animationDuration_ = 0;
  int repeatCount_ = 0;
  std::optional<double> animationStart_;
};

}  // namespace ui
