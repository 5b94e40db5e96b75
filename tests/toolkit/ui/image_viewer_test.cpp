// The image viewer, its light box and the gallery in the interface model.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/base/error.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/screen.h"
#include "tests/support/ui_test.h"
#include "toolkit/ui/wpj_image_collection_view_cell.h"
#include "toolkit/ui/wpj_image_collection_view_controller.h"
#include "toolkit/ui/wpj_image_view_controller.h"

namespace {

using ui::Rect;
using ui::Size;

// A picture of the size in points, from a small bitmap at a matching scale.
std::shared_ptr<ui::Image> picture(Size size) {
  // A size with no area gives an empty image, so no scale is computed by dividing by zero.
  if (size.width <= 0 || size.height <= 0) return std::make_shared<ui::Image>();
  // The bitmap is one pixel per 10 points, rounded up. Its scale is the pixel width over the point
  // width, so a 100 by 50 picture is 10 by 5 pixels at scale 0.1.
  int width = static_cast<int>(std::ceil(size.width / 10)), height = static_cast<int>(std::ceil(size.height / 10));
  return ui::Image::imageWithPixels(width, height, width / size.width, std::vector<std::uint8_t>(width * height * 4, 255));
}

// The data source for the viewer and the gallery. A missing title or description gives nullopt,
// and an index past the images gives null.
struct Pictures : WPJImageViewControllerDataSource {
  std::vector<std::shared_ptr<ui::Image>> images;
  std::map<std::uint64_t, std::string> titles, descriptions;
  // One entry per image request, recording whether it came with a viewer. The gallery's share
  // action asks without one.
  std::vector<bool> askedWithViewer;
  std::int64_t numberOfImagesInImageViewController(WPJImageViewController*) override {
    return static_cast<std::int64_t>(images.size());
  }
  std::shared_ptr<ui::Image> imageViewControllerImageForIndex(WPJImageViewController* viewer, std::uint64_t index) override {
    askedWithViewer.push_back(viewer != nullptr);
    return index < images.size() ? images[index] : nullptr;
  }
  std::optional<std::string> imageViewControllerTitleForImageAtIndex(WPJImageViewController*, std::uint64_t index) override {
    auto it = titles.find(index);
    return it == titles.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  std::optional<std::string> imageViewControllerDescriptionForImageAtIndex(WPJImageViewController*, std::uint64_t index) override {
    auto it = descriptions.find(index);
    return it == descriptions.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
};

class ImageViewerTest : public testing_support::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    pictures = std::make_shared<Pictures>();
    // Five 100 by 50 pictures for every test; the gallery tests replace them with their own.
    for (int i = 0; i < 5; ++i) pictures->images.push_back(picture({100, 50}));
  }
  void show(std::uint64_t index, Size size = {320, 480}) {
    viewer = WPJImageViewController::initWithDataSource(pictures);
    // The index is set before the view is shown, so the viewer opens on that image.
    viewer->setCurrentImageIndex(index);
    window = showInWindow(viewer, size);
  }
  // Returns null when no visible page has that index.
  std::shared_ptr<WPJScrollPageView> pageShowing(std::uint64_t index) {
    for (const auto& page : viewer->visiblePages()) {
      if (page->pageIndex() == index) return page;
    }
    return nullptr;
  }
  // Sorted, so the checks do not depend on the order of visiblePages.
  std::vector<std::uint64_t> shownIndexes() {
    std::vector<std::uint64_t> indexes;
    for (const auto& page : viewer->visiblePages()) indexes.push_back(page->pageIndex());
    std::sort(indexes.begin(), indexes.end());
    return indexes;
  }

  std::shared_ptr<Pictures> pictures;
  std::shared_ptr<WPJImageViewController> viewer;
  std::shared_ptr<ui::Window> window;
};

// Each page slot is 340 points: the 320-point page plus 10 points of gap on each side. The pager
// is 340 wide at x −10 over 5 × 340 = 1700 of content. Index 3 sits at 3 × 340 = 1020, with its
// page at 1020 + 10.
TEST_F(ImageViewerTest, OpensOnTheChosenImageTitledByItsPositionAndKeepsItThroughARotation) {
  show(3);
  auto pager = viewer->rootScrollView();
  EXPECT_EQ(pager->frame(), (Rect{{-10, 0}, {340, 480}}));
  EXPECT_EQ(pager->contentSize(), (Size{1700, 480}));
  EXPECT_EQ(pager->contentOffset().x, 1020);
  EXPECT_EQ(viewer->title(), "4 / 5");
  EXPECT_EQ(viewer->currentImage(), pictures->images[3]);
  EXPECT_EQ(pageShowing(3)->frame(), (Rect{{1030, 0}, {320, 480}}));

  window->setFrame({{0, 0}, {480, 320}});
  runTurn();
  // At 480 wide each slot becomes 500, so the same image stays in view at 3 × 500 = 1500.
  EXPECT_EQ(pager->contentOffset().x, 1500);
  EXPECT_EQ(viewer->currentImage(), pictures->images[3]);

  // A title the data source gives wins; an index past the images comes back to the last one.
  pictures->titles[4] = "The last";
  // Index 9 is past the five images and is brought back to 4, whose title is taken from the data
  // source instead of being "5 / 5".
  show(9);
  EXPECT_EQ(viewer->currentImageIndex(), 4u);
  EXPECT_EQ(viewer->title(), "The last");
  EXPECT_EQ(viewer->currentImage(), pictures->images[4]);
}

// Opening on image 0 shows pages 0 and 1. Page 0 is kept while the offset is below one full slot
// of 340.
TEST_F(ImageViewerTest, ASwipeRecyclesAPageOnlyOnceItsImageIsOutOfViewAndReusesItForTheNext) {
  show(0);
  auto pager = viewer->rootScrollView();
  EXPECT_EQ(shownIndexes(), (std::vector<std::uint64_t>{0, 1}));
  auto first = pageShowing(0);
  pager->beginDragging();
  pager->dragTo({339, 0});
  EXPECT_EQ(shownIndexes(), (std::vector<std::uint64_t>{0, 1}));
  EXPECT_TRUE(viewer->recycledPages().empty());
  // At 340, page 0 is recycled and at once reused for page 2, so the recycled pool is empty again.
  pager->dragTo({340, 0});
  EXPECT_EQ(shownIndexes(), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(pageShowing(2), first);
  EXPECT_EQ(first->imageView()->image(), pictures->images[2]);
  EXPECT_TRUE(viewer->recycledPages().empty());
  // Ending the drag at 320 lets deceleration settle on page 1, which updates the index and the
  // one-based title.
  pager->dragTo({320, 0});
  pager->endDragging();
  advance(ui::ScrollView::kDecelerationDuration);
  EXPECT_EQ(viewer->currentImageIndex(), 1u);
  EXPECT_EQ(viewer->title(), "2 / 5");
}

// A page fits its image inside 320 by 480 and centres it. The maximum zoom is the larger of 2 and
// one over the fit scale. For example, 2000 by 1000 fits at 0.16, giving 1 / 0.16 = 6.25; 300 by
// 6000 fits at 0.08, giving 12.5; and 100 by 50 fits at 3.2, leaving 2.
TEST_F(ImageViewerTest, APageFitsItsImageAndZoomsUpToTwiceThatOrTheImagesOwnSize) {
  auto page = WPJScrollPageView::init({});
  page->setFrame({{0, 0}, {320, 480}});
  struct Case {
    Size image;
    Rect fitted;
    double maximumZoom;
  };
  const Case cases[] = {
      {{100, 50}, {{0, 160}, {320, 160}}, 2},
      {{2000, 1000}, {{0, 160}, {320, 160}}, 6.25},
      {{50, 100}, {{40, 0}, {240, 480}}, 2},
      {{300, 6000}, {{148, 0}, {24, 480}}, 12.5},
      {{640, 10}, {{0, 237.5}, {320, 5}}, 2},
  };
  for (const auto& c : cases) {
    page->setImage(picture(c.image));
    page->layoutIfNeeded();
    EXPECT_EQ(page->imageView()->frame(), c.fitted) << c.image.width << " x " << c.image.height;
    EXPECT_DOUBLE_EQ(page->maximumZoomScale(), c.maximumZoom) << c.image.width << " x " << c.image.height;
    // At zoom 1 the content size stays the page size, whatever the image.
    EXPECT_EQ(page->contentSize(), (Size{320, 480}));
  }
  // A picture with no area is not shown and leaves no undefined numbers behind.
  page->setImage(picture({0, 0}));
  page->layoutIfNeeded();
  EXPECT_TRUE(page->imageView()->isHidden());
  EXPECT_EQ(page->imageView()->frame(), Rect{});
  EXPECT_EQ(page->maximumZoomScale(), 1);
  EXPECT_FALSE(page->canZoom());
}

TEST_F(ImageViewerTest, ADoubleTapZoomsInAndOutAPinchStopsAtTheMaximumAndOnlyANewSizeRefitsThePage) {
  show(0);
  auto page = pageShowing(0);
  ui::Point middle{160, 240};
  // Two taps at one point make a double tap, which zooms to 2. That is also the maximum for a 100
  // by 50 picture.
  window->simulateTap(middle);
  window->simulateTap(middle);
  EXPECT_EQ(page->zoomScale(), 2);
  // Lets the zoom animation and the tap interval pass, so the next two taps form a fresh double
  // tap instead of a continuation.
  advance(1);
  window->simulateTap(middle);
  window->simulateTap(middle);
  EXPECT_EQ(page->zoomScale(), 1);
  advance(1);

  // A pinch of factor 10 stops at the maximum zoom of 2.
  ASSERT_TRUE(window->simulatePinch(middle, 10));
  EXPECT_EQ(page->zoomScale(), 2);

  // Laying the viewer out again for another reason keeps the zoom; a new size fits the pages anew.
  viewer->view()->setNeedsLayout();
  runTurn();
  EXPECT_EQ(page->zoomScale(), 2);
  window->setFrame({{0, 0}, {480, 320}});
  runTurn();
  EXPECT_EQ(page->zoomScale(), 1);
}

// An empty description counts as none, so page 0 shows no panel. Page 1 has a long text, page 2 a
// short one, and page 3 none.
TEST_F(ImageViewerTest, TheDescriptionShowsAtTheBottomNoTallerThanHalfTheViewAndOnlyWhenThereIsOne) {
  pictures->descriptions[0] = "";
  pictures->descriptions[1] = std::string(3000, 'x');
  pictures->descriptions[2] = "A short caption";
  show(0);
  auto panel = viewer->descriptionView();
  EXPECT_EQ(panel->superview(), nullptr);

  // Drags to 20 points short of x and lets deceleration settle on the nearest slot: 340 gives page
  // 1, 680 page 2, 1020 page 3.
  auto settleOn = [&](double x) {
    viewer->rootScrollView()->simulateDrag({x - 20, 0});
    advance(ui::ScrollView::kDecelerationDuration);
    runTurn();
  };
  settleOn(340);
  EXPECT_EQ(panel->superview(), viewer->view());
  // The long text is capped at half the 480-point view: 240 points high, from y 240.
  EXPECT_EQ(panel->frame(), (Rect{{0, 240}, {320, 240}}));
  settleOn(680);
  EXPECT_EQ(panel->textView()->text(), "A short caption");
  EXPECT_LT(panel->frame().height(), 240);
  EXPECT_EQ(panel->frame().maxY(), 480);
  // The text sits 5 points inside the panel on every side and cannot become first responder.
  EXPECT_EQ(panel->textView()->frame(), panel->bounds().insetBy(5, 5));
  EXPECT_FALSE(panel->textView()->canBecomeFirstResponder());
  settleOn(1020);
  EXPECT_EQ(panel->superview(), nullptr);

  // Shared: the picture and its description, from the bar's action item.
  settleOn(680);
  auto item = viewer->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(item);
  item->simulateTap();
  auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(viewer->presentedViewController());
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->activityItems().size(), 2u);
  // The share sheet gets the current picture and its description, in that order, and is anchored
  // to the same bar item.
  EXPECT_EQ(std::get<std::shared_ptr<ui::Image>>(sheet->activityItems()[0]), pictures->images[2]);
  EXPECT_EQ(std::get<std::string>(sheet->activityItems()[1]), "A short caption");
  EXPECT_EQ(sheet->popoverPresentationController()->barButtonItem(), item);
}

// Inside a presented navigation controller the stack is forced dark, and the root viewer gets a
// Close item on the left.
TEST_F(ImageViewerTest, InANavigationStackTheViewerIsDarkClosesFromTheTopAndItsDescriptionFollowsTheBar) {
  pictures->descriptions[0] = "A caption";
  auto root = ui::ViewController::init();
  window = showInWindow(root);
  viewer = WPJImageViewController::initWithDataSource(pictures);
  auto stack = ui::NavigationController::initWithRootViewController(viewer);
  root->present(stack, false);
  advance(1);
  EXPECT_EQ(stack->overrideUserInterfaceStyle(), ui::UserInterfaceStyle::Dark);
  auto close = viewer->navigationItem()->leftBarButtonItem();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->systemItem(), ui::BarButtonSystemItem::Close);

  // A tap shows the description while the bar is hidden and hides it while the bar shows.
  auto panel = viewer->descriptionView();
  ASSERT_EQ(panel->superview(), viewer->view());
  // The bar is showing, so a single tap hides the panel. Once the bar is hidden, the next tap
  // shows it again.
  viewer->scrollPageViewDidSingleTap(*viewer->visiblePages().front());
  advance(0.3);
  EXPECT_EQ(panel->alpha(), 0);
  stack->setNavigationBarHidden(true);
  viewer->scrollPageViewDidSingleTap(*viewer->visiblePages().front());
  advance(0.3);
  EXPECT_EQ(panel->alpha(), 1);

  close->simulateTap();
  advance(1);
  EXPECT_FALSE(root->presentedViewController());

  // Below another screen of its stack it has no Close item.
  auto below = WPJImageViewController::initWithDataSource(pictures);
  auto other = ui::NavigationController::initWithRootViewController(below);
  other->pushViewController(ui::ViewController::init(), false);
  below->loadViewIfNeeded();
  EXPECT_FALSE(below->navigationItem()->leftBarButtonItem());
}

// The light box starts fully transparent and fades to kLightBoxDimming over kLightBoxFade. Its
// mode cannot be turned off once presented.
TEST_F(ImageViewerTest, ALightBoxDimsTheScreenBelowAndClosingItLetsGoOfItsImage) {
  auto root = ui::ViewController::init();
  window = showInWindow(root, {320, 480});
  auto image = picture({100, 50});
  WPJImageViewController::presentLightBoxImageFromViewController(image, root);
  auto box = std::dynamic_pointer_cast<WPJImageViewController>(root->presentedViewController());
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isLightBoxMode());
  EXPECT_EQ(box->modalPresentationStyle(), ui::ModalPresentationStyle::OverFullScreen);
  EXPECT_EQ(box->view()->backgroundColor()->alpha, 0);
  // The shared delegator holds the image while the light box is up and lets go of it after
  // closing.
  EXPECT_EQ(WPJImageViewController::lightBoxDelegator()->image(), image);
  EXPECT_THROW(box->setLightBoxMode(false), base::Exception);
  advance(WPJImageViewController::kLightBoxFade);
  EXPECT_DOUBLE_EQ(box->view()->backgroundColor()->alpha, WPJImageViewController::kLightBoxDimming);
  EXPECT_EQ(box->currentImage(), image);

  // The close and share bar sits on the trailing margin, 12 pt above the bottom one.
  auto bar = box->lightBoxActionView();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->frame().maxX(), box->view()->layoutMarginsFrame().maxX());
  EXPECT_EQ(bar->frame().maxY(), box->view()->layoutMarginsFrame().maxY() - 12);

  // A single tap closes it once no second tap follows.
  window->simulateTap({160, 240});
  advance(ui::TapGestureRecognizer::kMaximumTapInterval);
  EXPECT_EQ(box->view()->alpha(), 0);
  advance(1);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(WPJImageViewController::lightBoxDelegator()->image(), nullptr);

  // The mode cannot be set once the view has loaded, even to the value it already has. The error
  // name given is the class name.
  try {
    box->setLightBoxMode(true);
    ADD_FAILURE() << "light-box mode was changed after the view loaded";
  } catch (const base::Exception& e) {
    EXPECT_EQ(e.name(), "WPJImageViewController");
    EXPECT_EQ(e.reason(), "Set light box mode before view loaded");
  }
}

TEST_F(ImageViewerTest, TheGalleryLaysItsThumbnailsOnThePixelGridAndReportsTheOneSelected) {
  // At scale 2 every cell frame must land on a half point, which the loop below checks.
  ui::Screen::mainScreen()->setScale(2);
  std::vector<std::shared_ptr<ui::Image>> thumbnails(10, picture({70, 70}));
  auto gallery = WPJImageCollectionViewController::initWithImagesLayoutAttributes(
      thumbnails, {{"itemSize", Size{70.3, 70.3}}, {"sectionInset", ui::EdgeInsets{8, 8, 8, 8}},
                   {"minimumInteritemSpacing", 8.0}, {"minimumLineSpacing", 8.0}});
  std::vector<base::IndexPath> selected;
  gallery->setDidSelectItemHandler([&](WPJImageCollectionViewController&, const base::IndexPath& path) { selected.push_back(path); });
  window = showInWindow(gallery, {320, 480});
  auto view = gallery->collectionView();
  EXPECT_TRUE(view->alwaysBounceVertical());
  for (const auto& cell : view->visibleCells()) {
    Rect f = cell->frame();
    for (double v : {f.origin.x, f.origin.y, f.size.width, f.size.height}) EXPECT_EQ(std::round(v * 2), v * 2) << v;
  }
  // 70.3 becomes 70.5 on a grid of half points; three to a line spread over 304 pt.
  EXPECT_EQ(view->cellForItemAtIndexPath({0, 1})->frame(), (Rect{{125, 8}, {70.5, 70.5}}));
  EXPECT_EQ(view->cellForItemAtIndexPath({0, 5})->frame(), (Rect{{241.5, 86.5}, {70.5, 70.5}}));
  auto cell = std::dynamic_pointer_cast<WPJImageCollectionViewCell>(view->cellForItemAtIndexPath({0, 5}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->imageView()->image(), thumbnails[5]);
  EXPECT_EQ(cell->imageView()->contentMode(), ui::ContentMode::ScaleAspectFill);
  EXPECT_EQ(cell->layer().borderWidth, 1);
  // (260, 110) lies within item 5's frame. Touch down thickens its border from 1 to 2, and it
  // stays at 2 after selection.
  window->simulateTouchDown({260, 110});
  EXPECT_EQ(cell->layer().borderWidth, 2);
  window->simulateTouchUp({260, 110});
  EXPECT_EQ(selected, (std::vector<base::IndexPath>{{0, 5}}));
  EXPECT_EQ(cell->layer().borderWidth, 2);
  // The main screen is shared, so its scale is put back for the following tests.
  ui::Screen::mainScreen()->setScale(1);
}

TEST_F(ImageViewerTest, TheGalleryHasACloseItemOnlyOutsideAPopoverAndSharesFullSizePictures) {
  auto root = ui::ViewController::init();
  window = showInWindow(root);
  auto anchor = ui::View::initWithFrame({{500, 100}, {40, 40}});
  root->view()->addSubview(anchor);
  std::vector<std::shared_ptr<ui::Image>> thumbnails(3, picture({70, 70}));

  auto popover = WPJImageCollectionViewController::initWithImagesLayoutAttributes(thumbnails, {});
  popover->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
  popover->popoverPresentationController()->setSourceView(anchor);
  popover->popoverPresentationController()->setSourceRect(anchor->bounds());
  root->present(popover, false);
  runTurn();
  // Inside a popover the gallery has no Close item; presented full screen it has one.
  EXPECT_EQ(popover->navigationItem()->leftBarButtonItem(), nullptr);
  popover->dismiss(false);
  runTurn();

  auto full = WPJImageCollectionViewController::initWithImagesLayoutAttributes(thumbnails, {});
  full->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  root->present(full, false);
  runTurn();
  auto close = full->navigationItem()->leftBarButtonItem();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->systemItem(), ui::BarButtonSystemItem::Close);

  // The data source's full-size pictures, asked without a viewer, the missing one left out.
  pictures->images = {picture({800, 600}), nullptr, picture({600, 800})};
  full->setDataSource(pictures);
  auto shareItem = full->navigationItem()->rightBarButtonItem();
  shareItem->simulateTap();
  auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(full->presentedViewController());
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->activityItems().size(), 2u);
  EXPECT_EQ(std::get<std::shared_ptr<ui::Image>>(sheet->activityItems()[1]), pictures->images[2]);
  EXPECT_EQ(pictures->askedWithViewer, (std::vector<bool>{false, false, false}));
  // Finishing the sheet dismisses it, so the Close tap below is handled by the gallery.
  sheet->finishWithActivity(std::nullopt, false);
  advance(1);

  close->simulateTap();
  advance(1);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

}  // namespace
