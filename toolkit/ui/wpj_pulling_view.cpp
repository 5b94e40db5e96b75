/*
 * Lays out the view behind a pulled page and stores its settings. Each setter stores its value,
 * announces it with didChange, and asks for a new layout, a redraw (a "drawing" change) or both.
 * layoutSubviews places the subtitle, then the title below it, then the spinner, working from the
 * bounds, the safe area and titleEdge_. The spinner exists only while showsLoading_ is set and
 * takes the stored colour and empty state when it is made, so setters may be called in any order.
 */
#include "toolkit/ui/wpj_pulling_view.h"

#include <algorithm>

#include "platform/ui/text_measurer.h"

std::shared_ptr<WPJPullingView> WPJPullingView::initWithFrame(ui::Rect frame) {
  return std::make_shared<WPJPullingView>(frame);
}

WPJPullingView::WPJPullingView(ui::Rect frame)
    : View(frame), titleLabel_(std::make_shared<ui::Label>()), subtitleLabel_(std::make_shared<ui::Label>()) {
  setBackgroundColor(ui::Color::systemBackgroundColor());
  titleLabel_->setBackgroundColor(ui::Color::clearColor());
  titleLabel_->setTextColor(ui::Color::labelColor());
  titleLabel_->setFont(ui::Font::preferredFontForTextStyle(ui::TextStyle::Headline));
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setLineBreakMode(ui::LineBreakMode::ByTruncatingTail);
  titleLabel_->setBaselineAdjustment(ui::BaselineAdjustment::AlignBaselines);
  // Sets the scale floor so that a shrunk title is never drawn below 13 pt; for a 17 pt font the
  // factor is 13 / 17 ≈ 0.76.
  titleLabel_->setMinimumScaleFactor(13 / titleLabel_->font()->pointSize());
  subtitleLabel_->setBackgroundColor(ui::Color::clearColor());
  subtitleLabel_->setTextColor(ui::Color::secondaryLabelColor());
  subtitleLabel_->setFont(ui::Font::preferredFontForTextStyle(ui::TextStyle::Caption1));
  subtitleLabel_->setNumberOfLines(1);
  subtitleLabel_->setBaselineAdjustment(ui::BaselineAdjustment::AlignBaselines);
  addSubview(titleLabel_);
  addSubview(subtitleLabel_);
  // Members: they end with the view, before its labels go.
  titleObservation_ = titleLabel_->observe("text", [this] { setNeedsLayout(); });
  subtitleObservation_ = subtitleLabel_->observe("text", [this] { setNeedsLayout(); });
}

// Layout depends on the bounds, since the band sits at the bottom edge when titles are not at the
// top, so every frame change asks for a new layout.
void WPJPullingView::setFrame(ui::Rect frame) {
  View::setFrame(frame);
  setNeedsLayout();
}

void WPJPullingView::setGapColor(ui::Color color) {
  if (setProperty(gapColor_, std::move(color), "gapColor")) redraw();
}

void WPJPullingView::setActivityIndicatorColor(ui::Color color) {
  // The colour is stored even with no spinner, so a spinner that setShowsLoading creates later is
  // built with it.
  setProperty(activityIndicatorColor_, std::move(color), "activityIndicatorColor");
  if (!activityIndicator_) return;
  activityIndicator_->setAnimationImages(WPJActivityIndicatorView::animationImagesWithColor(activityIndicatorColor_));
  activityIndicator_->startAnimating();
}

void WPJPullingView::setPlacesTitlesAtTop(bool atTop) {
  placesTitlesAtTop_ = atTop;
  didChange("placesTitlesAtTop");
  redraw();
  setNeedsLayout();
}

void WPJPullingView::setShowsLoading(bool shows) {
  // Returning when nothing changed means a second call with true never adds a second spinner; a
  // new spinner starts hidden while the view is empty.
  if (shows == showsLoading_) return;
  showsLoading_ = shows;
  if (shows) {
    activityIndicator_ = WPJActivityIndicatorView::initWithColor(activityIndicatorColor_);
    activityIndicator_->setHidden(empty_);
    addSubview(activityIndicator_);
  } else if (activityIndicator_) {
    activityIndicator_->removeFromSuperview();
    activityIndicator_.reset();
  }
  didChange("showsLoading");
  setNeedsLayout();
}

void WPJPullingView::setEmpty(bool empty) {
  empty_ = empty;
  titleLabel_->setHidden(empty);
  subtitleLabel_->setHidden(empty);
  if (activityIndicator_) activityIndicator_->setHidden(empty);
  didChange("empty");
  redraw();
  setNeedsLayout();
}

void WPJPullingView::setTitleEdge(ui::EdgeInsets edge) {
  titleEdge_ = edge;
  didChange("titleEdge");
  redraw();
  setNeedsLayout();
}

ui::Rect WPJPullingView::gapRect() const {
  ui::Rect b = bounds();
  if (empty_) return b;
  // Example: 320 × 480 bounds with titles at the bottom give a 20 pt band at y 460.
  return ui::Rect::make(b.minX(), placesTitlesAtTop_ ? b.minY() : b.maxY() - kBandHeight, b.width(), kBandHeight);
}

void WPJPullingView::layoutSubviews() {
  ui::Rect b = bounds();
  ui::EdgeInsets safe = safeAreaInsets();
  // Each side keeps at least 16 pt, or more where the safe area is wider; a 320 pt width without
  // insets leaves 288 pt for the title to wrap in.
  double left = std::max(safe.left, kSideMargin), right = std::max(safe.right, kSideMargin);
  double available = b.width() - left - right;
  auto& measurer = ui::TextMeasurer::current();
  ui::Size subtitle = measurer.sizeOfText(subtitleLabel_->attributedText(), *subtitleLabel_->font(), 0, 1,
                                          ui::LineBreakMode::ByClipping);
  ui::Size title = measurer.sizeOfText(titleLabel_->attributedText(), *titleLabel_->font(), available, 0,
                                       ui::LineBreakMode::ByWordWrapping);
  title.height = std::min(title.height, 1000.0);
  // At the bottom the titles end 12 pt (8 + 4) above the band. Height 480, title 40, subtitle 15
  // and no insets give top 480 − 20 − 12 − 40 − 15 = 393, so the title runs from 408 to 448.
  double top = placesTitlesAtTop_
                   ? titleEdge_.top + kTopOffset + safe.top
                   : b.height() - kBandHeight - 8 - 4 - title.height - subtitle.height - titleEdge_.bottom - safe.bottom;
  subtitleLabel_->setFrame(ui::Rect::make(left, top, subtitle.width, subtitle.height).integral());
  titleLabel_->setFrame(
      ui::Rect::make(left, top + subtitleLabel_->frame().height(), title.width, title.height).integral());
  if (activityIndicator_) {
    double side = WPJActivityIndicatorView::kSide;
    // The spinner goes just below the title when titles are at the top and just above the subtitle
    // otherwise, 2 pt in from the labels' left edge.
    double y = placesTitlesAtTop_ ? titleLabel_->frame().maxY() : subtitleLabel_->frame().minY() - side;
    activityIndicator_->setFrame(ui::Rect::make(subtitleLabel_->frame().minX() + 2, y, side, side));
  }
}
