#pragma once
// An item of a navigation bar or toolbar: a system item, a title, an image or a custom view, with its
// width, enabled state, tint and action. The bar that shows it records the view that stands for it,
// so that a popover can point at it.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/color.h"
#include "platform/ui/model_object.h"
#include "platform/ui/target_action.h"

namespace ui {

class Image;
class View;

enum class BarButtonSystemItem {
  Done, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Compose, Reply, Action, Organize, Bookmarks,
  Search, Refresh, Stop, Camera, Trash, Play, Pause, Rewind, FastForward, Undo, Redo, PageCurl, Close
};
enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };

class BarButtonItem : public ModelObject {
 public:
  static std::shared_ptr<BarButtonItem> initWithBarButtonSystemItem(BarButtonSystemItem item, TargetAction action = {});
  static std::shared_ptr<BarButtonItem> initWithTitle(std::string title, BarButtonItemStyle style, TargetAction action = {});
  static std::shared_ptr<BarButtonItem> initWithImage(std::shared_ptr<Image> image, BarButtonItemStyle style,
                                                      TargetAction action = {});
  static std::shared_ptr<BarButtonItem> initWithCustomView(std::shared_ptr<View> view);
  static std::shared_ptr<BarButtonItem> flexibleSpaceItem();
  static std::shared_ptr<BarButtonItem> fixedSpaceItem(double width);
  BarButtonItem() = default;

  std::string className() const override { return "UIBarButtonItem"; }

  std::optional<BarButtonSystemItem> systemItem() const { return systemItem_; }
  bool isSpace() const {
    return systemItem_ == BarButtonSystemItem::FlexibleSpace || systemItem_ == BarButtonSystemItem::FixedSpace;
  }
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { setProperty(title_, std::move(title), "title"); }
  const std::shared_ptr<Image>& image() const { return image_; }
  void setImage(std::shared_ptr<Image> image) { setProperty(image_, std::move(image), "image"); }
  BarButtonItemStyle style() const { return style_; }
  void setStyle(BarButtonItemStyle style) { setProperty(style_, style, "style"); }
  const std::shared_ptr<View>& customView() const { return customView_; }
  void setCustomView(std::shared_ptr<View> view) { setProperty(customView_, std::move(view), "customView"); }
  // 0: the item's natural width.
  double width() const { return width_; }
  void setWidth(double width) { setProperty(width_, width, "width"); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { setProperty(enabled_, enabled, "enabled"); }
  const std::optional<Color>& tintColor() const { return tintColor_; }
  void setTintColor(std::optional<Color> color) { setProperty(tintColor_, std::move(color), "tintColor"); }
  long tag() const { return tag_; }
  void setTag(long tag) { tag_ = tag; }

  const TargetAction& action() const { return action_; }
  void setAction(TargetAction action) { action_ = std::move(action); }

  // The view that shows the item in a bar (its custom view, or the bar's button for it); none while
  // no bar shows it.
  std::shared_ptr<View> view() const;
  void setView(const std::shared_ptr<View>& view) { view_ = view; }

  // The user's tap: sends the action when the item is enabled. Answers whether it was sent.
  bool simulateTap();

 private:
  std::optional<BarButtonSystemItem> systemItem_;
  std::string title_;
  std::shared_ptr<Image> image_;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  std::shared_ptr<View> customView_;
  double width_ = 0;
  bool enabled_ = true;
  std::optional<Color> tintColor_;
  long tag_ = 0;
  TargetAction action_;
  std::weak_ptr<View> view_;
};

}  // namespace ui
