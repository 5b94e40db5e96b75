#pragma once
// A full-screen pager of images, one at a time: swipe between them, zoom each (double tap, pinch),
// read an optional description, share the image. The same controller serves as a light box: one
// picture over the current screen on a darkened background, with a floating close and share bar.
// Pages are tiled: only those that intersect the visible part exist with pictures, and pages that
// scroll out are reused.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/stack_view.h"
#include "platform/ui/view_controller.h"
#include "toolkit/ui/wpj_image_description_view.h"
#include "toolkit/ui/wpj_image_viewer_data_source.h"
#include "toolkit/ui/wpj_scroll_page_view.h"

class WPJImageViewController : public ui::ViewController, public ui::ScrollViewDelegate {
 public:
  // The room between neighbouring images.
  static constexpr double kPageGap = 20;
  static constexpr double kLightBoxFade = 0.3;
  static constexpr double kLightBoxDimming = 0.85;

  static std::shared_ptr<WPJImageViewController> initWithDataSource(std::weak_ptr<WPJImageViewControllerDataSource> dataSource);
  WPJImageViewController() = default;
  std::string className() const override { return "WPJImageViewController"; }

  // Shows the image over the presenting screen in a light box.
  static void presentLightBoxImageFromViewController(std::shared_ptr<ui::Image> image,
                                                     const std::shared_ptr<ui::ViewController>& presenting);
  // The light box's source, one for the process.
  static const std::shared_ptr<WPJImageViewerLightBoxDelegator>& lightBoxDelegator();

  std::shared_ptr<WPJImageViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<WPJImageViewControllerDataSource> dataSource) { dataSource_ = std::move(dataSource); }
  // Set before showing to open on that image; kept within the images there are.
  std::uint64_t currentImageIndex() const { return currentImageIndex_; }
  void setCurrentImageIndex(std::uint64_t index) { currentImageIndex_ = index; }
  bool isLightBoxMode() const { return lightBoxMode_; }
  // Only before the view loads: afterwards an exception named after the class.
  void setLightBoxMode(bool lightBox);
  const std::shared_ptr<ui::Font>& descriptionFont() const { return descriptionFont_; }
  void setDescriptionFont(std::shared_ptr<ui::Font> font) { descriptionFont_ = std::move(font); }
  // Made on first use.
  const std::shared_ptr<WPJImageDescriptionView>& descriptionView();

  // The picture of the visible page of the current index; none when there is none.
  std::shared_ptr<ui::Image> currentImage() const;

  // The actions: share the picture (and its description); close the viewer; close the light box.
  void share(const std::shared_ptr<ui::ModelObject>& sender);
  using ui::ViewController::dismiss;
  void dismiss(const std::shared_ptr<ui::ModelObject>& sender);
  void dismissLightBox(const std::shared_ptr<ui::ModelObject>& sender);

  // A page's single tap: closes a light box, else shows or hides the description.
  void scrollPageViewDidSingleTap(WPJScrollPageView& page);

  bool canBecomeFirstResponder() const override { return true; }
  void loadView() override;
  void viewWillLayoutSubviews() override;
  void viewDidLayoutSubviews() override;
  void viewDidAppear(bool animated) override;

  // The pager's scrolls tile; a settled swipe changes the current image.
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

  // For tests and the presenter.
  const std::shared_ptr<ui::ScrollView>& rootScrollView() const { return rootScrollView_; }
  const std::vector<std::shared_ptr<WPJScrollPageView>>& visiblePages() const { return visiblePages_; }
  const std::vector<std::shared_ptr<WPJScrollPageView>>& recycledPages() const { return recycledPages_; }
  const std::shared_ptr<ui::StackView>& lightBoxActionView() const { return lightBoxActionView_; }

 private:
  std::uint64_t numberOfImages();
  void tilePages();
  void configurePage(WPJScrollPageView& page, std::uint64_t index);
  void updateTitle();
  void showDescription();
  // Whether a navigation bar shows above the viewer.
  bool navigationBarHidden() const;

  std::weak_ptr<WPJImageViewControllerDataSource> dataSource_;
  std::uint64_t currentImageIndex_ = 0;
  bool lightBoxMode_ = false;
  std::shared_ptr<ui::Font> descriptionFont_;
  std::shared_ptr<WPJImageDescriptionView> descriptionView_;
  std::shared_ptr<ui::ScrollView> rootScrollView_;
  std::vector<std::shared_ptr<WPJScrollPageView>> visiblePages_, recycledPages_;
  std::shared_ptr<ui::StackView> lightBoxActionView_;
  std::optional<ui::Rect> laidOutBounds_;
  bool appeared_ = false;
};
