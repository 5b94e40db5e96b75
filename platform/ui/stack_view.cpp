/*
 * Measures and places the arranged views by hand from their natural sizes. Each change to the
 * arranged list, the axis, the distribution, the alignment, the spacing or the margins flag marks
 * the stack for layout. Hiding an arranged view does the same, through an observation kept for
 * each one. layoutSubviews works only on the visible views: it first works out each view's length
 * along the axis from the distribution, then its size and offset across the axis from the
 * alignment.
 */
#include "platform/ui/stack_view.h"

#include <algorithm>
#include <numeric>

namespace ui {

std::shared_ptr<StackView> StackView::initWithArrangedSubviews(const std::vector<std::shared_ptr<View>>& views) {
  auto stack = std::make_shared<StackView>();
  for (const auto& v : views) stack->addArrangedSubview(v);
  return stack;
}

void StackView::addArrangedSubview(const std::shared_ptr<View>& view) { insertArrangedSubview(view, arranged_.size()); }

// A view already arranged is moved rather than doubled: it is erased first, and the index is then
// clamped to the shortened list. Example: for [a, b, c], inserting a at 2 erases it to give [b,
// c], then inserts at min(2, 2) to give [b, c, a]. A null view is ignored, and the view becomes a
// subview only if it is not one already.
void StackView::insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index) {
  if (!view) return;
  std::erase(arranged_, view);
  arranged_.insert(arranged_.begin() + static_cast<std::ptrdiff_t>(std::min(index, arranged_.size())), view);
  if (view->superview().get() != this) addSubview(view);
  observeHidden();
  didChange("arrangedSubviews");
  setNeedsLayout();
}

void StackView::removeArrangedSubview(const std::shared_ptr<View>& view) {
  // An erase count of zero means the view was not arranged, so nothing changes and no notification
  // is sent.
  if (std::erase(arranged_, view) == 0) return;
  observeHidden();
  didChange("arrangedSubviews");
  setNeedsLayout();
}

void StackView::willRemoveSubview(const std::shared_ptr<View>& subview) {
  // A view taken out of the stack is no longer arranged.
  if (std::erase(arranged_, subview)) {
    observeHidden();
    setNeedsLayout();
  }
}

// Drops every observation and observes each view in the current arranged list again, so views that
// have left the list stop triggering layout.
void StackView::observeHidden() {
  // Hiding or showing an arranged view rearranges the others.
  hiddenObservations_.clear();
  for (const auto& v : arranged_) {
    hiddenObservations_.push_back(v->observe("hidden", [this] { setNeedsLayout(); }));
  }
}

void StackView::setAxis(LayoutAxis axis) {
  if (setProperty(axis_, axis, "axis")) setNeedsLayout();
}
void StackView::setDistribution(StackViewDistribution d) {
  if (setProperty(distribution_, d, "distribution")) setNeedsLayout();
}
void StackView::setAlignment(StackViewAlignment a) {
  if (setProperty(alignment_, a, "alignment")) setNeedsLayout();
}
void StackView::setSpacing(double spacing) {
  if (setProperty(spacing_, spacing, "spacing")) setNeedsLayout();
}
void StackView::setLayoutMarginsRelativeArrangement(bool relative) {
  if (setProperty(marginsRelative_, relative, "layoutMarginsRelativeArrangement")) setNeedsLayout();
}

Size StackView::naturalSize(const View& view) {
  Size intrinsic = view.intrinsicContentSize();
  Size current = view.bounds().size;
  return {intrinsic.width >= 0 ? intrinsic.width : current.width, intrinsic.height >= 0 ? intrinsic.height : current.height};
}

std::vector<std::shared_ptr<View>> StackView::visibleArranged() const {
  std::vector<std::shared_ptr<View>> visible;
  for (const auto& v : arranged_) {
    if (!v->isHidden()) visible.push_back(v);
  }
  return visible;
}

// Example: horizontal, with visible views of natural size 40x20 and 60x30 and spacing 8, gives
// 40+60+8 = 108 along and max(20, 30) = 30 across, so {108, 30} before any margins.
Size StackView::sizeThatFits(Size) const {
  auto views = visibleArranged();
  bool horizontal = axis_ == LayoutAxis::Horizontal;
  double along = 0, across = 0;
  for (const auto& v : views) {
    Size s = naturalSize(*v);
    along += horizontal ? s.width : s.height;
    across = std::max(across, horizontal ? s.height : s.width);
  }
  if (views.size() > 1) along += spacing_ * (views.size() - 1);
  Size size = horizontal ? Size{along, across} : Size{across, along};
  if (marginsRelative_) {
    EdgeInsets m = layoutMargins();
    size.width += m.left + m.right;
    size.height += m.top + m.bottom;
  }
  return size;
}

void StackView::layoutSubviews() {
  auto views = visibleArranged();
  if (views.empty()) return;
  Rect area = marginsRelative_ ? bounds().inset(layoutMargins()) : bounds();
  bool horizontal = axis_ == LayoutAxis::Horizontal;
  double length = horizontal ? area.width() : area.height();
  double cross = horizontal ? area.height() : area.width();
  std::size_t n = views.size();
  std::vector<double> natural(n), sizes(n);
  for (std::size_t i = 0; i < n; ++i) {
    Size s = naturalSize(*views[i]);
    natural[i] = horizontal ? s.width : s.height;
  }
  double gaps = spacing_ * (n - 1);
  double total = std::accumulate(natural.begin(), natural.end(), 0.0);
  std::vector<double> spaces(n, spacing_);
  switch (distribution_) {
    case StackViewDistribution::FillEqually:
      // Example: length 100, three views, spacing 5: the gaps total 10, so each view gets 30. A
      // negative share is clamped to 0.
      std::fill(sizes.begin(), sizes.end(), std::max(0.0, (length - gaps) / n));
      break;
    case StackViewDistribution::FillProportionally:
      // A view's share of the space left after the gaps follows its natural length. When all
      // natural lengths are zero, every view gets an equal share.
      for (std::size_t i = 0; i < n; ++i) sizes[i] = total > 0 ? natural[i] * (length - gaps) / total : (length - gaps) / n;
      break;
    case StackViewDistribution::EqualSpacing:
    case StackViewDistribution::EqualCentering: {
      sizes = natural;
      // Natural lengths are kept and the free space is spread between the views, but the gap never
      // goes below the spacing. EqualCentering is laid out the same way. With one view the gap is
      // 0.
      double gap = n > 1 ? std::max(spacing_, (length - total) / (n - 1)) : 0;
      std::fill(spaces.begin(), spaces.end(), gap);
      break;
    }
    case StackViewDistribution::Fill: {
      // What is left over (or missing) goes to the first view without a natural length, else the last.
      sizes = natural;
      std::size_t flexible = n - 1;
      for (std::size_t i = 0; i < n; ++i) {
        Size intrinsic = views[i]->intrinsicContentSize();
        if ((horizontal ? intrinsic.width : intrinsic.height) < 0) {
          flexible = i;
          break;
        }
      }
      // Example: length 200, natural lengths 50 and 50, spacing 10, and neither view lacking an
      // intrinsic length: the last view gets 50 + 200 - 10 - 100 = 140. The result is clamped at 0
      // when the views overflow.
      sizes[flexible] = std::max(0.0, sizes[flexible] + length - gaps - total);
      break;
    }
  }
  double position = horizontal ? area.minX() : area.minY();
  for (std::size_t i = 0; i < n; ++i) {
    Size s = naturalSize(*views[i]);
    // The natural cross size is capped at the stack's cross size. Only Fill stretches to the full
    // cross size. Center, Trailing and LastBaseline offset the view. Leading and FirstBaseline
    // stay at the start.
    double naturalCross = std::min(horizontal ? s.height : s.width, cross);
    double crossSize = alignment_ == StackViewAlignment::Fill ? cross : naturalCross;
    double crossStart = horizontal ? area.minY() : area.minX();
    double offset = 0;
    switch (alignment_) {
      case StackViewAlignment::Center: offset = (cross - crossSize) / 2; break;
      case StackViewAlignment::Trailing:
      case StackViewAlignment::LastBaseline: offset = cross - crossSize; break;
      default: break;
    }
    Rect frame = horizontal ? Rect::make(position, crossStart + offset, sizes[i], crossSize)
                            : Rect::make(crossStart + offset, position, crossSize, sizes[i]);
    views[i]->setFrame(frame);
    // The space after the last view is added too, but nothing reads the position after the loop.
    position += sizes[i] + spaces[i];
  }
}

}  // namespace ui
