#pragma once
// A blurred backdrop (the presenter draws it as a translucent material) with a content view on top.
#include <memory>

#include "platform/ui/view.h"

namespace ui {

// The platform's blur styles.
enum class BlurEffectStyle {
  ExtraLight = 0, Light = 1, Dark = 2, Regular = 4, Prominent = 5,
  SystemUltraThinMaterial = 6, SystemThinMaterial = 7, SystemMaterial = 8, SystemThickMaterial = 9,
  SystemChromeMaterial = 10
};

class VisualEffectView : public View {
 public:
  static std::shared_ptr<VisualEffectView> initWithEffect(BlurEffectStyle style);
  explicit VisualEffectView(BlurEffectStyle style = BlurEffectStyle::Regular);
  std::string className() const override { return "UIVisualEffectView"; }

  BlurEffectStyle effect() const { return style_; }
  void setEffect(BlurEffectStyle style) { setProperty(style_, style, "effect"); }
  // Where content goes; it always fills the view.
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  void layoutSubviews() override { contentView_->setFrame(bounds()); }

 private:
  BlurEffectStyle style_;
  std::shared_ptr<View> contentView_;
};

}  // namespace ui
