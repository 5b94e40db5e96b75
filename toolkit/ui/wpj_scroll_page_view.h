#pragma once
// One page of the image viewer: a zooming scroll view around one image view. The image is fitted to
// the page; a double tap zooms between the fitted size and the largest zoom, a single tap (once it is
// clear that no second tap follows) goes to the viewer.
#include <memory>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/scroll_view.h"

class WPJImageViewController;

class WPJScrollPageView : public ui::ScrollView, public ui::ScrollViewDelegate {
 public:
  static std::shared_ptr<WPJScrollPageView> init(std::weak_ptr<WPJImageViewController> viewer);
  WPJScrollPageView();
  std::string className() const override { return "WPJScrollPageView"; }

  const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
  std::uint64_t pageIndex() const { return pageIndex_; }
  void setPageIndex(std::uint64_t index) { pageIndex_ = index; }
  std::shared_ptr<WPJImageViewController> viewController() const { return viewController_.lock(); }
  void setViewController(std::weak_ptr<WPJImageViewController> viewer) { viewController_ = std::move(viewer); }

  // Shows the image fitted to the page at the smallest zoom; the same image again fits it again.
  void setImage(std::shared_ptr<ui::Image> image);

  const std::shared_ptr<ui::TapGestureRecognizer>& singleTapRecognizer() const { return singleTap_; }
  const std::shared_ptr<ui::TapGestureRecognizer>& doubleTapRecognizer() const { return doubleTap_; }

  // Centres the image view while it is narrower or shorter than the page.
  void layoutSubviews() override;
  std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView&) override { return imageView_; }

 private:
  void fitImage();
  void doubleTapped(const std::shared_ptr<ui::TapGestureRecognizer>& recognizer);

  std::shared_ptr<ui::ImageView> imageView_;
  std::uint64_t pageIndex_ = 0;
  std::weak_ptr<WPJImageViewController> viewController_;
  std::shared_ptr<ui::TapGestureRecognizer> singleTap_, doubleTap_;
  ui::Observation imageObservation_;
};
