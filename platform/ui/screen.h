#pragma once
// The display the windows are on: its size and scale, and the reading brightness. A desktop screen's
// backlight is never touched: the brightness is the program's own value, drawn by the presenter as a
// dimming overlay over its windows (full brightness draws none).
#include <memory>

#include "platform/ui/geometry.h"
#include "platform/ui/model_object.h"

namespace ui {

class Screen : public ModelObject {
 public:
  static std::shared_ptr<Screen> mainScreen();
  Screen() = default;

  std::string className() const override { return "UIScreen"; }

  Rect bounds() const { return bounds_; }
  void setBounds(Rect bounds) { setProperty(bounds_, bounds, "bounds"); }
  // Device pixels per point.
  double scale() const { return scale_; }
  void setScale(double scale) { setProperty(scale_, scale, "scale"); }

  // 0 (darkest) to 1 (no dimming).
  double brightness() const { return brightness_; }
  void setBrightness(double brightness);
  bool wantsSoftwareDimming() const { return wantsSoftwareDimming_; }
  void setWantsSoftwareDimming(bool wants) { setProperty(wantsSoftwareDimming_, wants, "wantsSoftwareDimming"); }
  // The opacity of the black overlay that stands for the brightness: 0 at full brightness.
  double dimmingOverlayAlpha() const;

 private:
  Rect bounds_ = Rect::make(0, 0, 1024, 768);
  double scale_ = 1;
  double brightness_ = 1;
  bool wantsSoftwareDimming_ = false;
};

}  // namespace ui
