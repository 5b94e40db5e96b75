#pragma once
// The frame of the note editor's quote: a shape filled in a colour (white when none) whose bottom edge
// is a saw-tooth, redrawn whenever the frame is set.
#include <optional>
#include <string>

#include "platform/ui/shape_view.h"

class CHMLabelWrapperView : public ui::ShapeView {
 public:
  // The height of the saw-tooth, and the distance between its points.
  static constexpr double kToothSize = 5;

  using ShapeView::ShapeView;
  std::string className() const override { return "CHMLabelWrapperView"; }

  const std::optional<ui::Color>& nonconfilct_tintColor() const { return tintColor_; }
  void setNonconfilct_tintColor(std::optional<ui::Color> color);

  void setFrame(ui::Rect frame) override;

  // The outline for a view of that size.
  static ui::BezierPath outlineForSize(ui::Size size);

 private:
  void redraw();
  std::optional<ui::Color> tintColor_;
};
