#pragma once
// The view behind a page, uncovered when the page is pulled past its top or bottom edge and covering
// the screen while a page loads: a 20 pt band in the gap colour where it meets the page, the title of
// the page a release would open, a subtitle, and a spinner while loading; only the gap colour when
// there is no page to go to.
#include <memory>

#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "toolkit/ui/wpj_activity_indicator_view.h"

class WPJPullingView : public ui::View {
 public:
  static constexpr double kBandHeight = 20;
  static constexpr double kSideMargin = 16;
  static constexpr double kTopOffset = 36;

  static std::shared_ptr<WPJPullingView> initWithFrame(ui::Rect frame);
  explicit WPJPullingView(ui::Rect frame = {});
  std::string className() const override { return "WPJPullingView"; }

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& subtitleLabel() const { return subtitleLabel_; }
  const ui::Color& gapColor() const { return gapColor_; }
  void setGapColor(ui::Color color);
  const ui::Color& activityIndicatorColor() const { return activityIndicatorColor_; }
  // Rebuilds a running spinner's frames and restarts it.
  void setActivityIndicatorColor(ui::Color color);
  const std::shared_ptr<WPJActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
  bool placesTitlesAtTop() const { return placesTitlesAtTop_; }
  void setPlacesTitlesAtTop(bool atTop);
  bool showsLoading() const { return showsLoading_; }
  void setShowsLoading(bool shows);
  bool isEmpty() const { return empty_; }
  void setEmpty(bool empty);
  ui::EdgeInsets titleEdge() const { return titleEdge_; }
  void setTitleEdge(ui::EdgeInsets edge);

  // What is drawn in the gap colour: the band on the titles' side, or the whole view when empty;
  // the rest shows the view's background colour.
  ui::Rect gapRect() const;

  void setFrame(ui::Rect frame) override;
  void layoutSubviews() override;

 private:
  void redraw() { didChange("drawing"); }

  std::shared_ptr<ui::Label> titleLabel_, subtitleLabel_;
  ui::Color gapColor_ = ui::Color::systemGrayColor();
  ui::Color activityIndicatorColor_ = ui::Color::labelColor();
  std::shared_ptr<WPJActivityIndicatorView> activityIndicator_;
  bool placesTitlesAtTop_ = true;
  bool showsLoading_ = false;
  bool empty_ = false;
  ui::EdgeInsets titleEdge_;
  ui::Observation titleObservation_, subtitleObservation_;
};
