/*
 * Builds an empty-state view whose parts are made on demand and placed by hand on each layout
 * pass. The three accessors create and style their views on first call. loadView calls them to
 * fill a vertical stack or, when the spinner-only flag is set, builds only a running large
 * activity indicator. Whichever it builds is kept in centred_ and is the only subview it adds.
 * viewDidLayoutSubviews then sizes and centres it, so the flag must be set before loadView.
 */
#include "toolkit/table/wpj_placeholder_view_controller.h"

#include "platform/base/error.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/font.h"
#include "platform/ui/table_view_batch.h"

const std::shared_ptr<ui::ImageView>& WPJPlaceholderViewController::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ui::ImageView>();
    // Aspect-fit keeps the whole picture visible in whatever frame the stack gives it.
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  }
  return imageView_;
}

const std::shared_ptr<ui::Label>& WPJPlaceholderViewController::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = std::make_shared<ui::Label>();
    titleLabel_->setFont(ui::Font::preferredFontForTextStyle(ui::TextStyle::Headline));
    titleLabel_->setTextColor(ui::Color::labelColor());
    titleLabel_->setText(title());
  }
  return titleLabel_;
}

const std::shared_ptr<ui::Label>& WPJPlaceholderViewController::descriptionLabel() {
  if (!descriptionLabel_) {
    descriptionLabel_ = std::make_shared<ui::Label>();
    descriptionLabel_->setFont(ui::Font::preferredFontForTextStyle(ui::TextStyle::Body));
    descriptionLabel_->setTextAlignment(ui::TextAlignment::Center);
    descriptionLabel_->setTextColor(ui::Color::systemGray2Color());
    descriptionLabel_->setLineBreakMode(ui::LineBreakMode::ByWordWrapping);
    // Zero lines lets the description wrap onto as many lines as it needs; viewDidLayoutSubviews
    // sets the width it wraps at.
    descriptionLabel_->setNumberOfLines(0);
  }
  return descriptionLabel_;
}

void WPJPlaceholderViewController::setShowsActivityIndicatorViewOnly(bool only) {
  // loadView reads the flag once to choose which view to build, but layout reads it again on every
  // pass, so a later change would lay out a view that was never built.
  if (isViewLoaded())
    throw base::Exception(ui::kInternalInconsistencyException, "Set showsActivityIndicatorViewOnly after init and before loadView");
  showsActivityIndicatorViewOnly_ = only;
}

void WPJPlaceholderViewController::loadView() {
  auto view = ui::View::initWithFrame({});
  view->setBackgroundColor(ui::Color::systemBackgroundColor());
  if (showsActivityIndicatorViewOnly_) {
    auto spinner = ui::ActivityIndicator::initWithStyle(ui::ActivityIndicatorStyle::Large);
    spinner->startAnimating();
    centred_ = spinner;
  } else {
    // An empty view of kGapHeight adds room between the picture and the title beyond
    // kStackSpacing.
    auto gap = ui::View::initWithFrame(ui::Rect::make(0, 0, 0, kGapHeight));
    auto stack = ui::StackView::initWithArrangedSubviews({imageView(), gap, titleLabel(), descriptionLabel()});
    stack->setAxis(ui::LayoutAxis::Vertical);
    stack->setAlignment(ui::StackViewAlignment::Center);
    stack->setDistribution(ui::StackViewDistribution::EqualSpacing);
    stack->setSpacing(kStackSpacing);
    centred_ = stack;
  }
  view->addSubview(centred_);
  setView(view);
}

void WPJPlaceholderViewController::viewDidLayoutSubviews() {
  // Nothing to place before loadView has run.
  if (!centred_) return;
  auto view = this->view();
  ui::Rect bounds = view->bounds();
  if (showsActivityIndicatorViewOnly_) {
    ui::Size size = centred_->intrinsicContentSize();
    // The spinner keeps its own size and is centred on the bounds: in a 320 by 568 view, a 37 by
    // 37 spinner gets origin (141.5, 265.5).
    centred_->setFrame(ui::Rect::make(bounds.midX() - size.width / 2, bounds.midY() - size.height / 2, size.width, size.height));
    return;
  }
  // Between the layout margins, centred vertically; as high as the stack needs at that width.
  ui::Rect margins = view->layoutMarginsFrame();
  // Set first so that the measuring below wraps the description at the margins' width.
  if (descriptionLabel_) descriptionLabel_->setPreferredMaxLayoutWidth(margins.width());
  // A zero height in the fitting size leaves the height free and only the answer's height is used:
  // with a stack 200 high in a view 568 high, the frame's top is 284 - 100 = 184.
  double height = centred_->sizeThatFits({margins.width(), 0}).height;
  centred_->setFrame(ui::Rect::make(margins.minX(), bounds.midY() - height / 2, margins.width(), height));
  // Lays the stack's own subviews out again for the new frame.
  centred_->setNeedsLayout();
}
