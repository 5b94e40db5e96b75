#pragma once
// A row of segments, each with a title or an image, a width (0: an equal share of what is left) and
// an enabled state. A tap selects the segment under it and sends a value change; a momentary control
// reports the tapped segment and then shows none selected again.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/image.h"

namespace ui {

class SegmentedControl : public Control {
 public:
  static constexpr long kNoSegment = -1;
  static constexpr double kDefaultHeight = 32;
  // The space around a segment's content when it is sized by it.
  static constexpr double kSegmentPadding = 12;

  struct Segment {
    std::optional<std::string> title;
    std::shared_ptr<Image> image;
    double width = 0;
    bool enabled = true;
    friend bool operator==(const Segment&, const Segment&) = default;
  };

  // Items are titles; use setImage for picture segments.
  static std::shared_ptr<SegmentedControl> initWithItems(const std::vector<std::string>& titles);
  explicit SegmentedControl(Rect frame = {});
  std::string className() const override { return "UISegmentedControl"; }

  std::size_t numberOfSegments() const { return segments_.size(); }
  const std::vector<Segment>& segments() const { return segments_; }
  void insertSegmentWithTitle(std::string title, std::size_t index, bool animated = false);
  void insertSegmentWithImage(std::shared_ptr<Image> image, std::size_t index, bool animated = false);
  void removeSegmentAtIndex(std::size_t index, bool animated = false);
  void removeAllSegments();

  std::optional<std::string> titleForSegmentAtIndex(std::size_t index) const;
  void setTitle(std::optional<std::string> title, std::size_t index);
  std::shared_ptr<Image> imageForSegmentAtIndex(std::size_t index) const;
  void setImage(std::shared_ptr<Image> image, std::size_t index);
  double widthForSegmentAtIndex(std::size_t index) const;
  void setWidth(double width, std::size_t index);
  bool isEnabledForSegmentAtIndex(std::size_t index) const;
  void setEnabled(bool enabled, std::size_t index);
  using Control::setEnabled;

  long selectedSegmentIndex() const { return selected_; }
  void setSelectedSegmentIndex(long index);
  // Automatic segments (width 0) share the width in proportion to their content instead of equally.
  bool apportionsSegmentWidthsByContent() const { return apportionsByContent_; }
  void setApportionsSegmentWidthsByContent(bool apportions);
  bool isMomentary() const { return momentary_; }
  void setMomentary(bool momentary) { setProperty(momentary_, momentary, "momentary"); }

  // Where each segment lies in the bounds.
  std::vector<Rect> segmentFrames() const;
  // The segment at a point of the bounds; kNoSegment outside every one.
  long segmentAtPoint(Point point) const;
  // Taps the segment (tests): as a tap at its middle.
  void simulateTapOnSegment(std::size_t index);

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override { return sizeThatFits({}); }
  void endTrackingWithTouch(const Touch& touch) override;
  bool beginTrackingWithTouch(const Touch& touch) override;

 private:
  double contentWidth(const Segment& segment) const;
  void segmentsChanged();

  std::vector<Segment> segments_;
  long selected_ = kNoSegment;
  bool momentary_ = false;
  bool apportionsByContent_ = false;
  long touchedSegment_ = kNoSegment;
};

}  // namespace ui
