#pragma once
// Lays its arranged views out in a row or a column, by arithmetic on their natural sizes: the
// distribution along the axis, the alignment across it, the spacing between, and optionally inside
// its layout margins. Hidden arranged views take no room.
#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace ui {

enum class LayoutAxis { Horizontal, Vertical };
enum class StackViewDistribution { Fill, FillEqually, FillProportionally, EqualSpacing, EqualCentering };
enum class StackViewAlignment { Fill, Leading, FirstBaseline, Center, Trailing, LastBaseline };

class StackView : public View {
 public:
  static std::shared_ptr<StackView> initWithArrangedSubviews(const std::vector<std::shared_ptr<View>>& views);
  explicit StackView(Rect frame = {}) : View(frame) {}
  std::string className() const override { return "UIStackView"; }

  const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
  void addArrangedSubview(const std::shared_ptr<View>& view);
  void insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index);
  // Stops arranging it; it stays a subview, as on the platform.
  void removeArrangedSubview(const std::shared_ptr<View>& view);

  LayoutAxis axis() const { return axis_; }
  void setAxis(LayoutAxis axis);
  StackViewDistribution distribution() const { return distribution_; }
  void setDistribution(StackViewDistribution distribution);
  StackViewAlignment alignment() const { return alignment_; }
  void setAlignment(StackViewAlignment alignment);
  double spacing() const { return spacing_; }
  void setSpacing(double spacing);
  bool isLayoutMarginsRelativeArrangement() const { return marginsRelative_; }
  void setLayoutMarginsRelativeArrangement(bool relative);

  void layoutSubviews() override;
  // The natural size: the arranged views' natural sizes with the spacing (and margins).
  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override { return sizeThatFits({}); }
  void willRemoveSubview(const std::shared_ptr<View>& subview) override;

 private:
  // A view's natural size: its intrinsic size where it has one, else its current size.
  static Size naturalSize(const View& view);
  std::vector<std::shared_ptr<View>> visibleArranged() const;
  std::vector<Observation> hiddenObservations_;
  void observeHidden();

  std::vector<std::shared_ptr<View>> arranged_;
  LayoutAxis axis_ = LayoutAxis::Horizontal;
  StackViewDistribution distribution_ = StackViewDistribution::Fill;
  StackViewAlignment alignment_ = StackViewAlignment::Fill;
  double spacing_ = 0;
  bool marginsRelative_ = false;
};

}  // namespace ui
