/*
 * Drives the pager and the light box. loadView builds a paging scroll view wider than the screen
 * by kPageGap, and viewWillLayoutSubviews sizes its content to one pager width per image and jumps
 * to the current index. tilePages keeps visiblePages_ to the indexes the scroll bounds touch and
 * moves the rest to recycledPages_; configurePage places each page in its slot and pulls its
 * picture from the data source. A finished swipe updates the index, title and description, and the
 * description waits for viewDidAppear.
 */
#include "toolkit/ui/wpj_image_view_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/base/error.h"
#include "platform/base/localized_strings.h"
#include "platform/base/string_format.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/animation.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/presentation_controller.h"
#include "toolkit/ui/wpj_share.h"

std::shared_ptr<WPJImageViewController> WPJImageViewController::initWithDataSource(
    std::weak_ptr<WPJImageViewControllerDataSource> dataSource) {
  auto viewer = std::make_shared<WPJImageViewController>();
  viewer->setDataSource(std::move(dataSource));
  return viewer;
}

const std::shared_ptr<WPJImageViewerLightBoxDelegator>& WPJImageViewController::lightBoxDelegator() {
  // Built once per process on first call. The light box viewer holds it only weakly as its data
  // source, so this static is what keeps it alive.
  static const auto delegator = std::make_shared<WPJImageViewerLightBoxDelegator>();
  return delegator;
}

void WPJImageViewController::presentLightBoxImageFromViewController(std::shared_ptr<ui::Image> image,
                                                                    const std::shared_ptr<ui::ViewController>& presenting) {
  // Without a presenter nothing is stored or shown.
  if (!presenting) return;
  // The picture lives in the shared delegator until dismissLightBox clears it; a second light box
  // replaces it.
  lightBoxDelegator()->setImage(std::move(image));
  auto viewer = initWithDataSource(lightBoxDelegator());
  viewer->setLightBoxMode(true);
  // Over the full screen: the presenting screen stays visible below.
  viewer->setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
  // Starts fully clear, then fades to kLightBoxDimming black over kLightBoxFade seconds once
  // presented. It is presented without animation so the fade alone brings it in.
  viewer->view()->setBackgroundColor(ui::Color::blackColor().colorWithAlphaComponent(0));
  std::weak_ptr<WPJImageViewController> weak = viewer;
  presenting->present(viewer, false, [weak] {
    ui::animate(kLightBoxFade, [weak] {
      if (auto viewer = weak.lock()) viewer->view()->setBackgroundColor(ui::Color::blackColor().colorWithAlphaComponent(kLightBoxDimming));
    });
  });
}

void WPJImageViewController::setLightBoxMode(bool lightBox) {
  // loadView reads lightBoxMode_ once to decide whether to build the action bar, so a later change
  // could not take effect.
  if (isViewLoaded()) throw base::Exception(className(), "Set light box mode before view loaded");
  lightBoxMode_ = lightBox;
}

const std::shared_ptr<WPJImageDescriptionView>& WPJImageViewController::descriptionView() {
  if (!descriptionView_) descriptionView_ = WPJImageDescriptionView::initWithFont(descriptionFont_);
  return descriptionView_;
}

std::uint64_t WPJImageViewController::numberOfImages() {
  auto source = dataSource();
  // A data source that is gone and a negative count both give zero images.
  std::int64_t count = source ? source->numberOfImagesInImageViewController(this) : 0;
  return count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

std::shared_ptr<ui::Image> WPJImageViewController::currentImage() const {
  // Only visible pages are searched, so a current index whose page is not tiled yields null.
  for (const auto& page : visiblePages_) {
    if (page->pageIndex() == currentImageIndex_) return page->imageView()->image();
  }
  return nullptr;
}

// --- view set-up and layout

void WPJImageViewController::loadView() {
  auto root = ui::View::initWithFrame({});
  setView(root);
  auto self = sharedAs<WPJImageViewController>();
  rootScrollView_ = ui::ScrollView::initWithFrame({});
  rootScrollView_->setBackgroundColor(ui::Color::blackColor());
  rootScrollView_->setContentInset({});
  rootScrollView_->setScrollIndicatorInsets({});
  rootScrollView_->setAlwaysBounceVertical(false);
  rootScrollView_->setPagingEnabled(true);
  rootScrollView_->setShowsHorizontalScrollIndicator(false);
  rootScrollView_->setShowsVerticalScrollIndicator(false);
  rootScrollView_->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(self));
  root->addSubview(rootScrollView_);
  if (auto stack = navigationController()) {
    stack->setOverrideUserInterfaceStyle(ui::UserInterfaceStyle::Dark);
  }
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::initWithBarButtonSystemItem(
      ui::BarButtonSystemItem::Action, ui::TargetAction::member(self, &WPJImageViewController::share)));
  // A Close item is added only when the viewer is the top of its navigation stack.
  if (auto stack = navigationController(); stack && stack->topViewController() == self) {
    using Dismiss = void (WPJImageViewController::*)(const std::shared_ptr<ui::ModelObject>&);
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::initWithBarButtonSystemItem(
        ui::BarButtonSystemItem::Close, ui::TargetAction::member(self, static_cast<Dismiss>(&WPJImageViewController::dismiss))));
  }
  // Everything below builds the light box's floating bar; a normal viewer stops here.
  if (!lightBoxMode_) return;

  // Cleared so the root's colour, which the light box fades in, is what shows behind the picture.
  rootScrollView_->setBackgroundColor(ui::Color::clearColor());
  root->setBackgroundColor(ui::Color::clearColor());
  auto close = ui::Button::buttonWithType(ui::ButtonType::Custom);
  close->setImage(ui::Image::systemImageNamed("xmark.circle.fill"));
  close->addTarget(ui::TargetAction::member(self, &WPJImageViewController::dismissLightBox), ui::ControlEventTouchUpInside);
  auto share = ui::Button::systemButtonWithImage(ui::Image::systemImageNamed("square.and.arrow.up.circle.fill"),
                                                 ui::TargetAction::member(self, &WPJImageViewController::share));
  close->setTintColor(ui::Color::whiteColor());
  share->setTintColor(ui::Color::whiteColor());
  lightBoxActionView_ = ui::StackView::initWithArrangedSubviews({close, share});
  lightBoxActionView_->setAxis(ui::LayoutAxis::Horizontal);
  lightBoxActionView_->setDistribution(ui::StackViewDistribution::Fill);
  lightBoxActionView_->setSpacing(16);
  lightBoxActionView_->setBackgroundColor(ui::Color::blackColor());
  lightBoxActionView_->setCornerRadius(12);
  lightBoxActionView_->setClipsToBounds(true);
  lightBoxActionView_->setLayoutMargins({6, 16, 6, 16});
  lightBoxActionView_->setLayoutMarginsRelativeArrangement(true);
  root->addSubview(lightBoxActionView_);
}

void WPJImageViewController::viewWillLayoutSubviews() {
  ui::Rect bounds = view()->bounds();
  // Laying out refits every page (its zoom included): only a new size or place of the view does it.
  if (laidOutBounds_ == bounds) return;
  laidOutBounds_ = bounds;
  std::uint64_t count = numberOfImages();
  // Clamps the index to the images there are: with 3 images an index of 7 becomes 2, and with none
  // it becomes 0.
  currentImageIndex_ = count == 0 ? 0 : std::min(currentImageIndex_, count - 1);
  // The pager is the view widened by kPageGap, half on each side, so paging by its width leaves a
  // 20 pt gap between pictures. E.g. a 375 pt view gives a 395 pt pager starting at −10.
  ui::Rect pager = ui::Rect::make(bounds.minX() - kPageGap / 2, bounds.minY(), bounds.width() + kPageGap, bounds.height());
  rootScrollView_->setFrame(pager);
  rootScrollView_->setContentSize({pager.width() * count, pager.height()});
  // Jumps straight to the current page, e.g. index 2 with a 395 pt pager is offset 790.
  rootScrollView_->setContentOffset({pager.width() * currentImageIndex_, 0});
  tilePages();
  updateTitle();
  // Every visible page, newly tiled or not, is placed again for the new bounds; the loop runs over
  // a copy of visiblePages_.
  for (const auto& page : std::vector(visiblePages_)) configurePage(*page, page->pageIndex());
}

void WPJImageViewController::viewDidLayoutSubviews() {
  if (!lightBoxActionView_) return;
  // Pinned to the trailing margin, 12 pt above the bottom margin.
  ui::Size size = lightBoxActionView_->sizeThatFits({});
  ui::Rect margins = view()->layoutMarginsFrame();
  lightBoxActionView_->setFrame(ui::Rect::make(margins.maxX() - size.width, margins.maxY() - 12 - size.height, size.width, size.height));
}

void WPJImageViewController::viewDidAppear(bool) {
  appeared_ = true;
  showDescription();
}

// --- pages

void WPJImageViewController::tilePages() {
  ui::Rect visible = rootScrollView_->bounds();
  double width = visible.width();
  // A pager with no width yet would divide by zero below.
  if (width <= 0) return;
  auto count = static_cast<std::int64_t>(numberOfImages());
  // These are the first and last pages the visible rect touches. With a 395 pt pager at x 400,
  // first is 1 and last is floor(795/395) = 2. last is clamped to count−1, so with no images no
  // page is made.
  std::int64_t first = std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(visible.minX() / width)), 0);
  std::int64_t last = std::min<std::int64_t>(count - 1, static_cast<std::int64_t>(std::floor(visible.maxX() / width)));
  auto inRange = [&](const std::shared_ptr<WPJScrollPageView>& page) {
    auto index = static_cast<std::int64_t>(page->pageIndex());
    return index >= first && index <= last;
  };
  // Pages out of range leave the scroll view, drop their picture and go to the recycle list.
  for (auto it = visiblePages_.begin(); it != visiblePages_.end();) {
    if (inRange(*it)) {
      ++it;
      continue;
    }
    auto page = *it;
    it = visiblePages_.erase(it);
    page->removeFromSuperview();
    page->setImage(nullptr);
    recycledPages_.push_back(page);
  }
  for (std::int64_t index = first; index <= last; ++index) {
    bool shown = std::any_of(visiblePages_.begin(), visiblePages_.end(),
                             [&](const auto& page) { return page->pageIndex() == static_cast<std::uint64_t>(index); });
    if (shown) continue;
    std::shared_ptr<WPJScrollPageView> page;
    // Reuses the most recently recycled page before making a new one.
    if (!recycledPages_.empty()) {
      page = recycledPages_.back();
      recycledPages_.pop_back();
    } else {
      page = WPJScrollPageView::init(sharedAs<WPJImageViewController>());
    }
    visiblePages_.push_back(page);
    rootScrollView_->addSubview(page);
    configurePage(*page, static_cast<std::uint64_t>(index));
  }
}

void WPJImageViewController::configurePage(WPJScrollPageView& page, std::uint64_t index) {
  ui::Rect bounds = view()->bounds();
  page.setPageIndex(index);
  // Page n sits half a gap into its pager slot, at (width+gap)·n + gap/2. With a 375 pt view, page
  // 1 starts at 405, 10 pt after its slot begins at 395.
  page.setFrame(ui::Rect::make((bounds.width() + kPageGap) * index + kPageGap / 2, bounds.minY(), bounds.width(), bounds.height()));
  auto source = dataSource();
  page.setImage(source ? source->imageViewControllerImageForIndex(this, index) : nullptr);
}

void WPJImageViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
  // Only the pager's own scrolls tile; any other scroll view reporting here is ignored.
  if (&scrollView != rootScrollView_.get() || rootScrollView_->bounds().width() <= 0) return;
  tilePages();
}

void WPJImageViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  if (&scrollView != rootScrollView_.get()) return;
  double width = rootScrollView_->bounds().width();
  if (width <= 0) return;
  // The settled page is the floor of the offset over the pager width, never below 0. An unchanged
  // index leaves the title and description as they are.
  auto index = static_cast<std::uint64_t>(std::max(std::floor(rootScrollView_->bounds().minX() / width), 0.0));
  if (index == currentImageIndex_) return;
  currentImageIndex_ = index;
  updateTitle();
  showDescription();
}

// --- title and description

void WPJImageViewController::updateTitle() {
  auto source = dataSource();
  // A data source title wins. Without one, the title is the 1-based position through a localized
  // format, e.g. "3 / 7" for index 2 of 7.
  if (auto title = source ? source->imageViewControllerTitleForImageAtIndex(this, currentImageIndex_) : std::nullopt) {
    setTitle(*title);
    return;
  }
  auto format = base::localizedString(base::Bundle::mainBundle(), "%zd / %zd");
  setTitle(base::stringWithFormat(format, {base::Value(static_cast<long long>(currentImageIndex_ + 1)),
                                           base::Value(static_cast<long long>(numberOfImages()))}));
}

void WPJImageViewController::showDescription() {
  if (!appeared_) return;
  auto source = dataSource();
  auto text = source ? source->imageViewControllerDescriptionForImageAtIndex(this, currentImageIndex_) : std::nullopt;
  // A missing or empty description removes a panel already shown; the panel is only created when
  // there is text.
  if (!text || text->empty()) {
    if (descriptionView_) descriptionView_->removeFromSuperview();
    return;
  }
  auto panel = descriptionView();
  if (panel->superview() != view()) view()->addSubview(panel);
  panel->textView()->setText(*text);
  ui::Rect bounds = view()->bounds();
  // The panel takes at most half the view's height, rounded up, and is pinned to the bottom edge.
  ui::Size size = panel->sizeThatFits({bounds.width(), std::ceil(bounds.height() / 2)});
  panel->setFrame(ui::Rect::make(0, bounds.height() - size.height, bounds.width(), size.height));
}

bool WPJImageViewController::navigationBarHidden() const {
  auto stack = navigationController();
  return !stack || stack->isNavigationBarHidden();
}

void WPJImageViewController::scrollPageViewDidSingleTap(WPJScrollPageView&) {
  if (lightBoxMode_) {
    dismissLightBox(nullptr);
    return;
  }
  if (!descriptionView_ || descriptionView_->superview() != view()) return;
  std::weak_ptr<WPJImageDescriptionView> panel = descriptionView_;
  // Shows the panel when no navigation bar shows, or when there is no navigation controller, and
  // hides it when the bar shows.
  double alpha = navigationBarHidden() ? 1 : 0;
  ui::animate(0.3, [panel, alpha] {
    if (auto view = panel.lock()) view->setAlpha(alpha);
  });
}

// --- actions

void WPJImageViewController::share(const std::shared_ptr<ui::ModelObject>& sender) {
  std::vector<ui::ActivityItem> items;
  // Shares what the page shows rather than fetching again, so a picture not yet tiled is left out.
  // The description is added when it is non-empty.
  if (auto image = currentImage()) items.emplace_back(image);
  auto source = dataSource();
  if (auto text = source ? source->imageViewControllerDescriptionForImageAtIndex(this, currentImageIndex_) : std::nullopt;
      text && !text->empty()) {
    items.emplace_back(*text);
  }
  wpj_presentShareSheet(sharedAs<ui::ViewController>(), std::move(items), sender);
}

void WPJImageViewController::dismiss(const std::shared_ptr<ui::ModelObject>&) { dismiss(true); }

void WPJImageViewController::dismissLightBox(const std::shared_ptr<ui::ModelObject>&) {
  std::weak_ptr<WPJImageViewController> weak = sharedAs<WPJImageViewController>();
  // Fades the whole viewer out over kLightBoxFade, then releases the delegator's picture and
  // dismisses without animation, since the view is already invisible. The picture is released even
  // if the viewer is gone.
  ui::animate(
      kLightBoxFade,
      [weak] {
        if (auto self = weak.lock()) self->view()->setAlpha(0);
      },
      [weak](bool) {
        lightBoxDelegator()->setImage(nullptr);
        if (auto self = weak.lock()) self->dismiss(false);
      });
}
