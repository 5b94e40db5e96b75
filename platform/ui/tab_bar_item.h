#pragma once
// What stands for one screen in a tab bar: a title, an image (and one for the selected look), a tag
// and a badge. The tab bar that shows it observes it.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/model_object.h"

namespace ui {

class Image;

class TabBarItem : public ModelObject {
 public:
  static std::shared_ptr<TabBarItem> initWithTitle(std::string title, std::shared_ptr<Image> image, long tag);
  TabBarItem() = default;
  std::string className() const override { return "UITabBarItem"; }

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { setProperty(title_, std::move(title), "title"); }
  const std::shared_ptr<Image>& image() const { return image_; }
  void setImage(std::shared_ptr<Image> image) { setProperty(image_, std::move(image), "image"); }
  // The image while selected; none: the image.
  const std::shared_ptr<Image>& selectedImage() const { return selectedImage_ ? selectedImage_ : image_; }
  void setSelectedImage(std::shared_ptr<Image> image) { setProperty(selectedImage_, std::move(image), "selectedImage"); }
  long tag() const { return tag_; }
  void setTag(long tag) { setProperty(tag_, tag, "tag"); }
  const std::optional<std::string>& badgeValue() const { return badgeValue_; }
  void setBadgeValue(std::optional<std::string> badge) { setProperty(badgeValue_, std::move(badge), "badgeValue"); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { setProperty(enabled_, enabled, "enabled"); }

 private:
  std::string title_;
  std::shared_ptr<Image> image_, selectedImage_;
  long tag_ = 0;
  std::optional<std::string> badgeValue_;
  bool enabled_ = true;
};

}  // namespace ui
