#pragma once
// A button: a title and an image per state, the title colour per state, content insets, and the
// primary action on a touch lifted inside.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace ui {

enum class ButtonType { Custom, System, DetailDisclosure, InfoLight, InfoDark, ContactAdd, Close };

class Button : public Control {
 public:
  static std::shared_ptr<Button> buttonWithType(ButtonType type);
  // A system button showing the image, tinted, with the action on touch-up inside.
  static std::shared_ptr<Button> systemButtonWithImage(std::shared_ptr<Image> image, TargetAction action);
  explicit Button(ButtonType type = ButtonType::Custom);
  std::string className() const override { return "UIButton"; }

  ButtonType buttonType() const { return type_; }

  // The values for a state fall back to the normal state's.
  std::optional<std::string> titleForState(unsigned state) const;
  void setTitle(std::optional<std::string> title, unsigned state = ControlStateNormal);
  std::shared_ptr<Image> imageForState(unsigned state) const;
  void setImage(std::shared_ptr<Image> image, unsigned state = ControlStateNormal);
  std::optional<Color> titleColorForState(unsigned state) const;
  void setTitleColor(std::optional<Color> color, unsigned state = ControlStateNormal);

  std::string currentTitle() const;
  std::shared_ptr<Image> currentImage() const;
  // The title colour now: the state's, else the tint for system buttons, else white.
  Color currentTitleColor() const;

  // The label and image view that show the current title and image.
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
  EdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
  void setContentEdgeInsets(EdgeInsets insets);

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;
  bool sendsPrimaryActionOnTouchUpInside() const override { return true; }
  void tintColorDidChange() override { refresh(); }

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override { return sizeThatFits({}); }
  void layoutSubviews() override;

 private:
  void refresh();
  template <class T>
  T forState(const std::map<unsigned, T>& values, unsigned state) const;

  ButtonType type_;
  std::map<unsigned, std::optional<std::string>> titles_;
  std::map<unsigned, std::shared_ptr<Image>> images_;
  std::map<unsigned, std::optional<Color>> titleColors_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  EdgeInsets contentEdgeInsets_;
};

}  // namespace ui
