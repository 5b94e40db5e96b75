/*
 * Keeps the segments in a vector and the selection as an index into it (kNoSegment for none),
 * shifting that index on insert and remove so it keeps naming the same segment. Every change to a
 * segment goes through segmentsChanged, which announces "segments" and asks for layout.
 * segmentFrames lays the segments out left to right across the bounds, and hit testing and the
 * simulated tap both use it, so touches follow the same layout. A tap counts only if it ends on
 * the segment where it began.
 */
#include "platform/ui/segmented_control.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/control_measurer.h"
#include "platform/ui/font.h"
#include "platform/ui/text_measurer.h"

namespace ui {

std::shared_ptr<SegmentedControl> SegmentedControl::initWithItems(const std::vector<std::string>& titles) {
  auto control = std::make_shared<SegmentedControl>();
  // Appending each title at the current count keeps the items in order; the frame is then sized to
  // fit them all.
  for (const auto& title : titles) control->insertSegmentWithTitle(title, control->numberOfSegments());
  control->setFrame({{0, 0}, control->sizeThatFits({})});
  return control;
}

SegmentedControl::SegmentedControl(Rect frame) : Control(frame) {}

void SegmentedControl::segmentsChanged() {
  didChange("segments");
  setNeedsLayout();
}

void SegmentedControl::insertSegmentWithTitle(std::string title, std::size_t index, bool) {
  // An index past the end is clamped, so the segment is appended.
  index = std::min(index, segments_.size());
  segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(index), Segment{std::move(title), nullptr});
  // A selection at or after the insertion point moves up one to stay on the same segment;
  // kNoSegment (-1) is below every index and is left alone.
  if (selected_ >= static_cast<long>(index)) ++selected_;
  segmentsChanged();
}

void SegmentedControl::insertSegmentWithImage(std::shared_ptr<Image> image, std::size_t index, bool) {
  index = std::min(index, segments_.size());
  segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(index), Segment{std::nullopt, std::move(image)});
  if (selected_ >= static_cast<long>(index)) ++selected_;
  segmentsChanged();
}

void SegmentedControl::removeSegmentAtIndex(std::size_t index, bool) {
  if (index >= segments_.size()) return;
  segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(index));
  // Removing the selected segment clears the selection; a selection after it moves down one, e.g.
  // selected 3, remove 1: selected becomes 2.
  if (selected_ == static_cast<long>(index)) selected_ = kNoSegment;
  else if (selected_ > static_cast<long>(index)) --selected_;
  segmentsChanged();
}

void SegmentedControl::removeAllSegments() {
  segments_.clear();
  selected_ = kNoSegment;
  segmentsChanged();
}

std::optional<std::string> SegmentedControl::titleForSegmentAtIndex(std::size_t index) const {
  return index < segments_.size() ? segments_[index].title : std::nullopt;
}

void SegmentedControl::setTitle(std::optional<std::string> title, std::size_t index) {
  if (index >= segments_.size()) return;
  segments_[index].title = std::move(title);
  // A title and an image exclude each other: setting one drops the other.
  segments_[index].image.reset();
  segmentsChanged();
}

std::shared_ptr<Image> SegmentedControl::imageForSegmentAtIndex(std::size_t index) const {
  return index < segments_.size() ? segments_[index].image : nullptr;
}

void SegmentedControl::setImage(std::shared_ptr<Image> image, std::size_t index) {
  if (index >= segments_.size()) return;
  segments_[index].image = std::move(image);
  segments_[index].title.reset();
  segmentsChanged();
}

double SegmentedControl::widthForSegmentAtIndex(std::size_t index) const {
  return index < segments_.size() ? segments_[index].width : 0;
}

void SegmentedControl::setWidth(double width, std::size_t index) {
  if (index >= segments_.size()) return;
  // Negative widths become 0, which makes the segment automatic.
  segments_[index].width = std::max(0.0, width);
  segmentsChanged();
}

bool SegmentedControl::isEnabledForSegmentAtIndex(std::size_t index) const {
  return index < segments_.size() && segments_[index].enabled;
}

void SegmentedControl::setEnabled(bool enabled, std::size_t index) {
  if (index >= segments_.size()) return;
  segments_[index].enabled = enabled;
  segmentsChanged();
}

void SegmentedControl::setSelectedSegmentIndex(long index) {
  // Any index out of range, including one below kNoSegment, deselects.
  if (index < kNoSegment || index >= static_cast<long>(segments_.size())) index = kNoSegment;
  setProperty(selected_, index, "selectedSegmentIndex");
}

double SegmentedControl::contentWidth(const Segment& segment) const {
  double width = 0;
  if (segment.image) width = segment.image->size().width;
  else if (segment.title) {
    // Titles are measured in the 13-point system font; images by their own size.
    auto font = Font::systemFontOfSize(13);
    width = TextMeasurer::current().sizeOfText(AttributedString(*segment.title), *font, 0, 1, LineBreakMode::ByClipping).width;
  }
  // The padding goes on both sides and the total is rounded up, e.g. a title 37.2 wide gives
  // ceil(37.2 + 24) = 62.
  return std::ceil(width + 2 * kSegmentPadding);
}

std::vector<Rect> SegmentedControl::segmentFrames() const {
  std::vector<Rect> frames;
  double fixed = 0, content = 0;
  std::size_t automatic = 0;
  // Fixed widths are taken first; automatic segments split what is left, equally or by content.
  // Example: bounds 300, one fixed 100, two automatic: each gets 100; by content with widths 60
  // and 140 they get 200*60/200 = 60 and 200*140/200 = 140. Fixed widths beyond the bounds leave 0
  // for the automatic ones.
  for (const auto& s : segments_) {
    if (s.width > 0) fixed += s.width;
    else ++automatic, content += apportionsByContent_ ? contentWidth(s) : 0;
  }
  const double left = std::max(0.0, bounds().width() - fixed);
  double share = automatic ? left / automatic : 0;
  double x = bounds().minX();
  for (const auto& s : segments_) {
    double w = s.width > 0 ? s.width : share;
    // By content only when some content width is positive; otherwise the equal share stands.
    if (s.width <= 0 && apportionsByContent_ && content > 0) w = left * contentWidth(s) / content;
    frames.push_back(Rect::make(x, bounds().minY(), w, bounds().height()));
    x += w;
  }
  return frames;
}

long SegmentedControl::segmentAtPoint(Point point) const {
  auto frames = segmentFrames();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].contains(point)) return static_cast<long>(i);
  }
  return kNoSegment;
}

Size SegmentedControl::sizeThatFits(Size size) const {
  // When the measurer gives a size, it is used as is.
  if (auto measured = ControlMeasurer::measure(*this, size)) return *measured;
  // Automatic segments are as wide as the widest content, or each as its own by content.
  double widest = 0, fixed = 0, content = 0;
  std::size_t automatic = 0;
  for (const auto& s : segments_) {
    if (s.width > 0) fixed += s.width;
    else ++automatic, widest = std::max(widest, contentWidth(s)), content += contentWidth(s);
  }
  // Example: fixed 50 plus automatic segments of content 62 and 80: equally 50 + 80*2 = 210 wide,
  // by content 50 + 142 = 192; the height is always kDefaultHeight.
  return {fixed + (apportionsByContent_ ? content : widest * automatic), kDefaultHeight};
}

void SegmentedControl::setApportionsSegmentWidthsByContent(bool apportions) {
  // Layout is requested only when setProperty reports a change.
  if (setProperty(apportionsByContent_, apportions, "apportionsSegmentWidthsByContent")) setNeedsLayout();
}

bool SegmentedControl::beginTrackingWithTouch(const Touch& touch) {
  touchedSegment_ = segmentAtPoint(touch.locationInView(*this));
  // A touch on a disabled segment is not tracked at all.
  if (touchedSegment_ != kNoSegment && !segments_[touchedSegment_].enabled) touchedSegment_ = kNoSegment;
  return touchedSegment_ != kNoSegment;
}

void SegmentedControl::endTrackingWithTouch(const Touch& touch) {
  long tapped = touchedSegment_;
  touchedSegment_ = kNoSegment;
  // The touch is cleared first so the next one starts fresh; it must end inside the segment where
  // it began.
  if (tapped == kNoSegment || segmentAtPoint(touch.locationInView(*this)) != tapped) return;
  // A momentary control selects the tapped segment only while the actions run, then deselects; a
  // normal one sends only when the selection actually changes.
  if (momentary_) {
    setSelectedSegmentIndex(tapped);
    sendActionsForControlEvents(ControlEventValueChanged);
    setSelectedSegmentIndex(kNoSegment);
  } else if (tapped != selected_) {
    setSelectedSegmentIndex(tapped);
    sendActionsForControlEvents(ControlEventValueChanged);
  }
}

void SegmentedControl::simulateTapOnSegment(std::size_t index) {
  auto frames = segmentFrames();
  if (index >= frames.size()) return;
  // The middle is converted out of this view's coordinates (to a null view) and delivered as a
  // begin and an end at the same point.
  Point middle = convertPointToView({frames[index].midX(), frames[index].midY()}, nullptr);
  Touch touch{window(), sharedAs<View>(), middle};
  touchesBegan(touch);
  touchesEnded(touch);
}

}  // namespace ui
