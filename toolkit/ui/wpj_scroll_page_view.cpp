/*
 * init makes the page its own scroll-view delegate, so zooming acts on imageView_, adds the two
 * tap recognizers and observes the image view's image. Each new image reaches fitImage through
 * that observation. fitImage resets the zoom to 1, sizes the image view to fit and raises the
 * maximum zoom; layoutSubviews then centres the image, and doubleTapped zooms between the scales
 * set there.
 */
#include "toolkit/ui/wpj_scroll_page_view.h"

#include <algorithm>

#include "toolkit/ui/wpj_image_view_controller.h"

std::shared_ptr<WPJScrollPageView> WPJScrollPageView::init(std::weak_ptr<WPJImageViewController> viewer) {
  auto page = std::make_shared<WPJScrollPageView>();
  page->setViewController(std::move(viewer));
  page->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(page));
  page->doubleTap_ = std::make_shared<ui::TapGestureRecognizer>(ui::TargetAction::member(page, &WPJScrollPageView::doubleTapped));
  page->doubleTap_->setNumberOfTapsRequired(2);
  std::weak_ptr<WPJScrollPageView> weak = page;
  page->singleTap_ = std::make_shared<ui::TapGestureRecognizer>(ui::TargetAction::callback([weak](const auto&) {
    auto self = weak.lock();
    if (!self) return;
    if (auto viewer = self->viewController()) viewer->scrollPageViewDidSingleTap(*self);
  }));
  // The single tap waits until the double tap fails, so a double tap never also sends a single tap
  // to the viewer.
  page->singleTap_->requireGestureRecognizerToFail(page->doubleTap_);
  page->addGestureRecognizer(page->doubleTap_);
  page->addGestureRecognizer(page->singleTap_);
  // A new picture is fitted; clearing one leaves the page as it is.
  page->imageObservation_ = page->imageView_->observe("image", [weak] {
    auto self = weak.lock();
    if (self && self->imageView_->image()) self->fitImage();
  });
  return page;
}

WPJScrollPageView::WPJScrollPageView() : imageView_(std::make_shared<ui::ImageView>()) {
  imageView_->setBackgroundColor(ui::Color::systemBackgroundColor());
  imageView_->setContentMode(ui::ContentMode::ScaleToFill);
  addSubview(imageView_);
}

void WPJScrollPageView::setImage(std::shared_ptr<ui::Image> image) {
  // The same image again is fitted directly instead of being set a second time.
  if (image && image == imageView_->image()) fitImage();
  else imageView_->setImage(std::move(image));
}

void WPJScrollPageView::fitImage() {
  // Minimum and maximum are pinned to 1 first so that the zoom returns to 1 and the content size
  // equals the page.
  setMinimumZoomScale(1);
  setMaximumZoomScale(1);
  setZoomScale(1);
  ui::Size page = bounds().size;
  setContentSize(page);
  auto image = imageView_->image();
  ui::Size size = image ? image->size() : ui::Size{};
  // A picture without an area is not shown: it has no fitted size to zoom from.
  bool shown = size.width > 0 && size.height > 0 && page.width > 0 && page.height > 0;
  imageView_->setHidden(!shown);
  if (!shown) {
    imageView_->setFrame({});
    return;
  }
  double width, height;
  // The picture's longer side is fitted first, and both sides shrink if the other one overflows. A
  // 1000 × 900 picture on a 320 × 200 page gives 320 × 288, then 222 × 200.
  if (size.width > size.height) {
    width = page.width;
    height = size.height * page.width / size.width;
    if (height > page.height) {
      width *= page.height / height;
      height = page.height;
    }
  } else {
    height = page.height;
    width = size.width * page.height / size.height;
    if (width > page.width) {
      height *= page.width / width;
      width = page.width;
    }
  }
  imageView_->setFrame(ui::Rect::make(0, 0, width, height));
  // Twice the fitted size, or the picture's own size when that is larger.
  setMaximumZoomScale(std::max(2.0, size.height / height));
  setNeedsLayout();
}

void WPJScrollPageView::layoutSubviews() {
  ScrollView::layoutSubviews();
  ui::Rect page = bounds(), image = imageView_->frame();
  double x = image.width() < page.width() ? (page.width() - image.width()) / 2 : 0;
  double y = image.height() < page.height() ? (page.height() - image.height()) / 2 : 0;
  imageView_->setCenter({x + image.width() / 2, y + image.height() / 2});
}

void WPJScrollPageView::doubleTapped(const std::shared_ptr<ui::TapGestureRecognizer>& recognizer) {
  // Any zoom above the minimum goes back to it; otherwise zooms to the maximum. The target rect is
  // the page size divided by the scale and starts at the tap point; 320 × 480 at 12.5 gives 25.6 ×
  // 38.4.
  double target = zoomScale() > minimumZoomScale() ? minimumZoomScale() : maximumZoomScale();
  if (target <= 0) return;
  ui::Point at = recognizer->locationInView(imageView_.get());
  ui::Size size = bounds().size;
  zoomToRect(ui::Rect::make(at.x, at.y, size.width / target, size.height / target), true);
}
