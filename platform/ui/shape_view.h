#pragma once
// A view drawn by a shape layer: a path of straight segments in the view's bounds, filled in a colour
// (none: not filled). The presenter draws it; the model keeps the path and the colour.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/geometry.h"
#include "platform/ui/view.h"

namespace ui {

struct BezierPath {
  struct Element {
    enum class Kind { MoveTo, LineTo, Close };
    Kind kind = Kind::MoveTo;
    Point point;  // none for Close
    friend bool operator==(const Element&, const Element&) = default;
  };
  std::vector<Element> elements;

  void moveToPoint(Point point) { elements.push_back({Element::Kind::MoveTo, point}); }
  void addLineToPoint(Point point) { elements.push_back({Element::Kind::LineTo, point}); }
  void closePath() { elements.push_back({Element::Kind::Close, {}}); }
  friend bool operator==(const BezierPath&, const BezierPath&) = default;
};

class ShapeView : public View {
 public:
  using View::View;
  std::string className() const override { return "UIView"; }

  const std::optional<BezierPath>& path() const { return path_; }
  void setPath(std::optional<BezierPath> path) { setProperty(path_, std::move(path), "path"); }
  const std::optional<Color>& fillColor() const { return fillColor_; }
  void setFillColor(std::optional<Color> color) { setProperty(fillColor_, std::move(color), "fillColor"); }

 private:
  std::optional<BezierPath> path_;
  std::optional<Color> fillColor_;
};

}  // namespace ui
