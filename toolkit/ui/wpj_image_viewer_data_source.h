#pragma once
// What the image viewer and the gallery ask of whoever supplies their pictures. The viewer asking may
// be none (the gallery asks for full-size pictures to share without one).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image.h"

class WPJImageViewController;

class WPJImageViewControllerDataSource {
 public:
  virtual ~WPJImageViewControllerDataSource() = default;
  virtual std::int64_t numberOfImagesInImageViewController(WPJImageViewController* viewer) = 0;
  // None leaves the page empty.
  virtual std::shared_ptr<ui::Image> imageViewControllerImageForIndex(WPJImageViewController* viewer, std::uint64_t index) = 0;
  // None: the viewer titles the image by its position.
  virtual std::optional<std::string> imageViewControllerTitleForImageAtIndex(WPJImageViewController* viewer,
                                                                             std::uint64_t index) {
    return std::nullopt;
  }
  virtual std::optional<std::string> imageViewControllerDescriptionForImageAtIndex(WPJImageViewController* viewer,
                                                                                   std::uint64_t index) {
    return std::nullopt;
  }
};

// The light box's source: one picture for any index, held only while a light box shows it.
class WPJImageViewerLightBoxDelegator : public WPJImageViewControllerDataSource {
 public:
  const std::shared_ptr<ui::Image>& image() const { return image_; }
  void setImage(std::shared_ptr<ui::Image> image) { image_ = std::move(image); }

  std::int64_t numberOfImagesInImageViewController(WPJImageViewController*) override { return 1; }
  std::shared_ptr<ui::Image> imageViewControllerImageForIndex(WPJImageViewController*, std::uint64_t) override {
    return image_;
  }

 private:
  std::shared_ptr<ui::Image> image_;
};
