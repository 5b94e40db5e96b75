#pragma once
// A slider: a value in a range, set by dragging its thumb along its track. The track, thumb and
// value-image rectangles are computed by overridable operations, and the track and thumb pictures
// are settable per state, so a subclass can reshape it.
#include <map>
#include <memory>

#include "platform/ui/control.h"
#include "platform/ui/image.h"

namespace ui {

class Slider : public Control {
 public:
  static constexpr double kDefaultHeight = 31;
  static constexpr Size kDefaultThumbSize{28, 28};

  static std::shared_ptr<Slider> initWithFrame(Rect frame);
  explicit Slider(Rect frame = {});
  std::string className() const override { return "UISlider"; }

  double value() const { return value_; }
  // Kept within the range.
  void setValue(double value, bool animated = false);
  double minimumValue() const { return minimum_; }
  void setMinimumValue(double value);
  double maximumValue() const { return maximum_; }
  void setMaximumValue(double value);
  // Whether dragging sends value changes as it goes (else once, when the thumb is let go).
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool continuous) { continuous_ = continuous; }

  std::shared_ptr<Image> thumbImageForState(unsigned state) const;
  void setThumbImage(std::shared_ptr<Image> image, unsigned state = ControlStateNormal);
  std::shared_ptr<Image> minimumTrackImageForState(unsigned state) const;
  void setMinimumTrackImage(std::shared_ptr<Image> image, unsigned state = ControlStateNormal);
  std::shared_ptr<Image> maximumTrackImageForState(unsigned state) const;
  void setMaximumTrackImage(std::shared_ptr<Image> image, unsigned state = ControlStateNormal);
  std::shared_ptr<Image> currentThumbImage() const { return thumbImageForState(state()); }
  std::shared_ptr<Image> currentMinimumTrackImage() const { return minimumTrackImageForState(state()); }
  std::shared_ptr<Image> currentMaximumTrackImage() const { return maximumTrackImageForState(state()); }

  virtual Rect trackRectForBounds(const Rect& bounds) const;
  // The thumb for the value: its picture's size (or the default), moved along the track.
  virtual Rect thumbRectForBounds(const Rect& bounds, const Rect& trackRect, double value) const;
  virtual Rect minimumValueImageRectForBounds(const Rect& bounds) const { return {}; }
  virtual Rect maximumValueImageRectForBounds(const Rect& bounds) const { return {}; }
  // The thumb where the layout put it last.
  Rect currentThumbRect() const { return thumbRectForBounds(bounds(), trackRectForBounds(bounds()), value_); }

  Size sizeThatFits(Size size) const override { return {size.width, kDefaultHeight}; }

  bool beginTrackingWithTouch(const Touch& touch) override;
  bool continueTrackingWithTouch(const Touch& touch) override;
  void endTrackingWithTouch(const Touch& touch) override;

 private:
  double valueForLocation(Point point) const;

  double value_ = 0, minimum_ = 0, maximum_ = 1;
  bool continuous_ = true;
  std::map<unsigned, std::shared_ptr<Image>> thumbImages_, minimumTrackImages_, maximumTrackImages_;
  double grabOffset_ = 0;  // where on the thumb the finger holds it, along the track
  bool draggingThumb_ = false;
  bool changedWhileDragging_ = false;
};

}  // namespace ui
