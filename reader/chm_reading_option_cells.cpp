/*
 * Builds the first two rows of the reading options. The brightness cell pins a small sun to the
 * left margin and a large sun to the right margin, then stretches the slider between them on each
 * layout pass. The appearance cell puts a three-item segmented control in its accessory view. Both
 * cells turn off selection, and the controller that dequeues them attaches the actions to their
 * controls.
 */
#include "reader/chm_reading_option_cells.h"

#include "reader/chm_localized_string.h"

namespace {
std::shared_ptr<ui::ImageView> sun(const char* symbol) {
  auto image = ui::Image::systemImageNamed(symbol);
  // If the symbol is missing, this gives an image view with no image instead of failing.
  auto view = ui::ImageView::initWithImage(image ? image->imageWithTintColor(ui::Color::labelColor()) : nullptr);
  return view;
}
}  // namespace

CHMBrightnessCell::CHMBrightnessCell(std::string reuseIdentifier)
    : TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)),
      slider_(std::make_shared<ui::Slider>()),
      minimumImageView_(sun("sun.min")),
      maximumImageView_(sun("sun.max")) {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  contentView()->addSubview(minimumImageView_);
  contentView()->addSubview(slider_);
  contentView()->addSubview(maximumImageView_);
}

void CHMBrightnessCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const ui::Rect margins = contentView()->layoutMarginsFrame();
  const double middle = margins.midY();
  // Every subview is centred vertically on the midline of the layout margins.
  auto place = [middle](ui::View& view, double x, double width, double height) {
    view.setFrame(ui::Rect::make(x, middle - height / 2, width, height));
  };
  const ui::Size small = minimumImageView_->sizeThatFits({}), large = maximumImageView_->sizeThatFits({});
  place(*minimumImageView_, margins.minX(), small.width, small.height);
  place(*maximumImageView_, margins.maxX() - large.width, large.width, large.height);
  const double sliderLeft = margins.minX() + small.width + kSliderSpacing;
  const double sliderRight = margins.maxX() - large.width - kSliderSpacing;
  // Margins from 16 to 359 with suns 20 and 28 wide give a slider from 51 to 316, which is 265
  // wide. A row too narrow for both suns clamps the width to 0.
  place(*slider_, sliderLeft, std::max(0.0, sliderRight - sliderLeft), ui::Slider::kDefaultHeight);
}

CHMApperanceCell::CHMApperanceCell(std::string reuseIdentifier)
    : TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)),
      segControl_(ui::SegmentedControl::initWithItems(
          {CHMLocalizedString("Automatic"), CHMLocalizedString("Light"), CHMLocalizedString("Dark")})) {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  textLabel()->setText(CHMLocalizedString("Appearance"));
  segControl_->setApportionsSegmentWidthsByContent(true);
  // The control is sized before it becomes the accessory, so the accessory takes the control's
  // natural width.
  segControl_->sizeToFit();
  setAccessoryView(segControl_);
}
