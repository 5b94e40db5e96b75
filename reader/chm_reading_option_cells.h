#pragma once
// The first two rows of the reading options: the screen brightness slider between a small and a
// large sun, and the appearance choice ("Automatic", "Light", "Dark"). Neither shows a selection.
#include <memory>
#include <string>

#include "platform/ui/image_view.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/slider.h"
#include "platform/ui/table_view_cell.h"

class CHMBrightnessCell : public ui::TableViewCell {
 public:
  static constexpr double kSliderSpacing = 15;

  explicit CHMBrightnessCell(std::string reuseIdentifier);
  std::string className() const override { return "CHMBrightnessCell"; }

  const std::shared_ptr<ui::Slider>& slider() const { return slider_; }
  const std::shared_ptr<ui::ImageView>& minimumImageView() const { return minimumImageView_; }
  const std::shared_ptr<ui::ImageView>& maximumImageView() const { return maximumImageView_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Slider> slider_;
  std::shared_ptr<ui::ImageView> minimumImageView_, maximumImageView_;
};

class CHMApperanceCell : public ui::TableViewCell {
 public:
  explicit CHMApperanceCell(std::string reuseIdentifier);
  std::string className() const override { return "CHMApperanceCell"; }

  // Its segments stand for "userInterfaceStyle" 0, 1 and 2.
  const std::shared_ptr<ui::SegmentedControl>& segControl() const { return segControl_; }

 private:
  std::shared_ptr<ui::SegmentedControl> segControl_;
};
