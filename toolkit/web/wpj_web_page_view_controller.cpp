/*
 * Shows one web page of a paged document at a time, taking page count, titles, requests and
 * right-to-left mode from a data source and reporting loads to a delegate. Pulling past the top or
 * bottom of a page reveals the pulling view behind it with the neighbour's title. Releasing beyond
 * a threshold slides the page away and loads the neighbour, while a loading cover hides the web
 * view until the navigation finishes or fails. A vertical slider follows and sets the scroll
 * position. The index shown before a load is remembered so a failed load can restore it;
 * right-to-left books get neither pulling nor slider and turn by page keys instead.
 */
#include "toolkit/web/wpj_web_page_view_controller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/base/localized_strings.h"
#include "platform/base/strings.h"
#include "platform/ui/animation.h"
#include "toolkit/foundation/url_extensions.h"
#include "toolkit/web/web_view_extensions.h"

namespace {

std::string localized(std::string_view key) { return base::localizedString(base::Bundle::mainBundle(), key); }

// How far the pulling view reaches past the page it sits behind: its gap band.
constexpr double kBand = WPJPullingView::kBandHeight;

}  // namespace

std::shared_ptr<WPJWebPageViewController> WPJWebPageViewController::init() {
  return std::make_shared<WPJWebPageViewController>();
}

// Subtitles start as the localized defaults; setDataSource may replace them.
WPJWebPageViewController::WPJWebPageViewController()
    : backwardSubtitle_(localized("Previous")), forwardSubtitle_(localized("Next")) {}

// Pending timers are cancelled and the web view's navigation delegate cleared, so the web view
// stops reporting to this controller.
WPJWebPageViewController::~WPJWebPageViewController() {
  auto& loop = dispatch::RunLoop::main();
  if (loadingTitlesTimer_) loop.cancelTimer(loadingTitlesTimer_);
  if (thumbTimer_) loop.cancelTimer(thumbTimer_);
  contentSizeObservation_.reset();
  if (webView_) webView_->setNavigationDelegate({});
}

// --- properties

void WPJWebPageViewController::setDataSource(std::weak_ptr<WPJWebPageViewControllerDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  auto source = this->dataSource();
  // Defaults are restored first, so a new source that gives no subtitle does not keep the previous
  // source's text.
  backwardSubtitle_ = localized("Previous");
  forwardSubtitle_ = localized("Next");
  if (!source) return;
  if (auto text = source->backwardSubtitleForWebPageViewController(*this)) backwardSubtitle_ = *text;
  if (auto text = source->forwardSubtitleForWebPageViewController(*this)) forwardSubtitle_ = *text;
}

bool WPJWebPageViewController::isRtlMode() {
  auto source = dataSource();
  // Without a data source the book counts as left-to-right.
  return source && source->isRtlMode(*this);
}

std::int64_t WPJWebPageViewController::numberOfPages() {
  auto source = dataSource();
  return source ? source->numberOfPagesInWebPageViewController(*this) : 0;
}

std::string WPJWebPageViewController::titleForIndex(std::int64_t index) {
  auto source = dataSource();
  if (!source) return "";
  // A missing source or title gives an empty string, so labels set from it are blanked.
  return source->webViewPageControllerTitleForIndex(*this, index).value_or("");
}

void WPJWebPageViewController::setWebView(std::shared_ptr<web::WebView> webView) {
  // The same view again does nothing. A replaced view is detached from both delegates, the
  // content-size observation and its superview before the new one is taken.
  if (webView_ == webView) return;
  if (webView_) {
    webView_->setNavigationDelegate({});
    webView_->scrollView()->setDelegate({});
    contentSizeObservation_.reset();
    webView_->removeFromSuperview();
  }
  webView_ = std::move(webView);
  // Before the view is loaded, loadView does this set-up instead.
  if (isViewLoaded()) setupWebViewIfNeeded();
}

bool WPJWebPageViewController::isOwnScrollView(const ui::ScrollView& scrollView) const {
  // Scroll callbacks can come from other scroll views; only the web view's own is handled.
  return webView_ && webView_->scrollView().get() == &scrollView;
}

// --- view set-up

void WPJWebPageViewController::loadView() {
  auto root = ui::View::initWithFrame({});
  root->setBackgroundColor(ui::Color::systemBackgroundColor());
  setView(root);
  scrollIndicator_ = WPJScrollIndicatorSlider::initWithFrame({});
  scrollIndicator_->addTarget(
      ui::TargetAction::member(sharedAs<WPJWebPageViewController>(), &WPJWebPageViewController::sliderValueChanged),
      ui::ControlEventValueChanged);
  // Shown only while a page is dragged: with no page loaded (no book open), nothing else would hide it.
  scrollIndicator_->hideAnimated(false, true);
  pullingView_ = WPJPullingView::initWithFrame({});
  pullingView_->setBackgroundColor(ui::Color::whiteColor());
  pullingView_->setPlacesTitlesAtTop(true);
  // Without a web view only the slider and pulling view exist; setWebView completes the set-up
  // later.
  if (!webView_) return;
  setupWebViewIfNeeded();
  // A pending request takes precedence over the data source's current page.
  if (request_) webView_->loadRequest(*request_);
  else if (dataSource()) loadPageAtIndex(currentPageIndex_);
}

// Adds the web view to the root, makes it and its scroll view transparent, and makes this
// controller their navigation and scroll delegate.
void WPJWebPageViewController::setupWebViewIfNeeded() {
  auto root = viewIfLoaded();
  if (!root || !webView_) return;
  root->addSubview(webView_);
  auto scroll = webView_->scrollView();
  webView_->setBackgroundColor(ui::Color::clearColor());
  scroll->setBackgroundColor(ui::Color::clearColor());
  auto self = sharedAs<WPJWebPageViewController>();
  webView_->setNavigationDelegate(std::static_pointer_cast<web::NavigationDelegate>(self));
  scroll->setDirectionalLockEnabled(true);
  scroll->setDecelerationRate(ui::ScrollView::kDecelerationRateNormal);
  scroll->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(self));
  std::weak_ptr<WPJWebPageViewController> weak = self;
  // The observer holds the controller weakly and recomputes the thumb only when the content size
  // actually changes, e.g. a page growing from 800 to 1200 points tall.
  contentSizeObservation_ = scroll->observe("contentSize", [weak] {
    auto self = weak.lock();
    if (!self || !self->webView_) return;
    ui::Size size = self->webView_->scrollView()->contentSize();
    if (size == self->curContentSize_) return;
    self->curContentSize_ = size;
    self->updateSliderThumbHeight();
  });
  // Right-to-left books never get the pulling view or the slider in the hierarchy;
  // updateWebViewFrame also hides them.
  if (!isRtlMode()) {
    root->insertSubviewBelowSubview(pullingView_, webView_);
    root->insertSubviewAboveSubview(scrollIndicator_, webView_);
  }
}

// --- layout

void WPJWebPageViewController::viewDidLayoutSubviews() {
  if (!webView_) return;
  updateWebViewFrame();
  updateSliderLayout();
  updateSliderThumbHeight();
  updatePullingViewFrame();
}

void WPJWebPageViewController::updateWebViewFrame() {
  if (!webView_) return;
  auto scroll = webView_->scrollView();
  scroll->setShowsVerticalScrollIndicator(false);
  scroll->setContentInsetAdjustmentBehavior(ui::ScrollViewContentInsetAdjustmentBehavior::Never);
  ui::EdgeInsets safe = view()->safeAreaInsets();
  bool rtl = isRtlMode();
  // The safe area becomes the indicator insets: left and right for right-to-left pages, which show
  // the horizontal indicator in place of the slider, top and bottom otherwise.
  if (rtl) {
    scroll->setVerticalScrollIndicatorInsets({0, safe.left, 0, safe.right});
    scroll->setShowsHorizontalScrollIndicator(true);
  } else {
    scroll->setVerticalScrollIndicatorInsets({safe.top, 0, safe.bottom, 0});
    scroll->setShowsHorizontalScrollIndicator(false);
  }
  scrollIndicator_->setHidden(rtl);
  pullingView_->setHidden(rtl);
  // The content inset equals the indicator insets; the pull code widens it temporarily and
  // restores it from them.
  scroll->setContentInset(scroll->verticalScrollIndicatorInsets());
  webView_->setFrame(view()->bounds());
}

void WPJWebPageViewController::updateSliderLayout() {
  ui::Rect web = webView_->frame();
  ui::EdgeInsets rest = webView_->scrollView()->verticalScrollIndicatorInsets();
  // The slider is rotated a quarter turn, so its height constant is its width here; it runs down
  // the web view's right edge between the insets, e.g. frame 0–800 with insets 50 and 30 gives y
  // 50 and length 720.
  double width = WPJScrollIndicatorSlider::kHeight;
  scrollIndicator_->setTransform(ui::AffineTransform::rotation(std::numbers::pi / 2));
  scrollIndicator_->setFrame(
      ui::Rect::make(web.maxX() - width, web.minY() + rest.top, width, web.height() - (web.minY() + rest.top + rest.bottom)));
}

void WPJWebPageViewController::updateSliderThumbHeight() {
  if (!webView_ || !scrollIndicator_) return;
  auto scroll = webView_->scrollView();
  ui::EdgeInsets rest = scroll->verticalScrollIndicatorInsets();
  double visible = webView_->bounds().height() - (rest.top + rest.bottom);
  double whole = std::max(scroll->contentSize().height, scroll->bounds().height());
  // With no content and no height yet there is nothing to measure: the shortest thumb.
  double thumb = whole > 0 ? visible * visible / whole : 0;
  scrollIndicator_->setThumbWidth(std::max(thumb, kMinimumThumbLength));
}

void WPJWebPageViewController::updatePullingViewFrame() {
  if (!webView_ || !pullingView_) return;
  // Any motion is halted first, so the frame is computed for the page at rest.
  killScroll();
  pullingView_->setTitleEdge({});
  ui::Rect bounds = webView_->bounds();
  // The web view's size plus the band, shifted up by the band when titles sit at the top; e.g.
  // bounds 800 tall give a frame spanning -band to 800.
  ui::Rect frame = ui::Rect::make(bounds.origin.x, pullingView_->placesTitlesAtTop() ? -kBand : 0, bounds.width(),
                                  bounds.height() + kBand);
  if (!(pullingView_->frame() == frame)) pullingView_->setFrame(frame);
}

void WPJWebPageViewController::killScroll() {
  if (!webView_) return;
  auto scroll = webView_->scrollView();
  // Re-setting the current offset without animation is used to halt scrolling in progress.
  scroll->setContentOffset(scroll->contentOffset(), false);
}

void WPJWebPageViewController::setSliderY(double y) {
  ui::Rect frame = scrollIndicator_->frame();
  frame.origin.y = y;
  scrollIndicator_->setFrame(frame);
}

// --- loading

void WPJWebPageViewController::rememberShownIndex(std::int64_t index) {
  // Only the first index is kept until a load finishes or fails, so chained turns still restore to
  // the page shown before the first of them.
  if (!indexBeforeLoad_) indexBeforeLoad_ = index;
}

bool WPJWebPageViewController::isAnchorRequest(const base::URL& request) const {
  base::URL standardized = request.URLByStandardizingPath();
  // An anchor request has a non-empty fragment and, without it, matches the shown page's URL; it
  // only moves within that page.
  if (!standardized.fragment() || standardized.fragment()->empty() || !webView_) return false;
  auto shown = wpj_URLStringWithoutFragment(*webView_);
  return shown && wpj_absoluteStringWithoutFragment(standardized) == *shown;
}

void WPJWebPageViewController::loadPageAtIndex(std::int64_t index) {
  auto source = dataSource();
  // A missing source or request leaves request_ empty and loads nothing; the index then stays
  // unchanged.
  request_ = source ? source->webPageViewControllerURLRequestForIndex(*this, index) : std::nullopt;
  if (!request_) return;
  auto title = source->webViewPageControllerTitleForIndex(*this, index);
  // Anchor jumps stay on the same page, so they leave the index to restore on failure alone.
  if (!isAnchorRequest(*request_)) rememberShownIndex(currentPageIndex_);
  loadRequestActivityIndicatorTitle(*request_, title);
  currentPageIndex_ = index;
}

void WPJWebPageViewController::loadRequestActivityIndicatorTitle(const base::URL& request,
                                                                 const std::optional<std::string>& title) {
  // Without a title the localized blank is shown; the subtitle is the uppercased localized loading
  // text.
  loadRequestActivityIndicatorTitleSubtitle(request, title.value_or(localized(" ")), base::uppercased(localized("Loading...")));
}

void WPJWebPageViewController::loadRequestActivityIndicatorTitleSubtitle(const base::URL& request, const std::string& title,
                                                                         const std::string& subtitle) {
  // Anchor loads skip the loading cover, since the page stays on screen.
  if (!isAnchorRequest(request)) loadingWithTitleSubtitle(title, subtitle);
  if (webView_) webView_->loadRequest(request);
}

// Covers the page with the pulling view in its loading state and hides the web view and slider;
// runFinishSteps or handleFailWithError undo this.
void WPJWebPageViewController::loadingWithTitleSubtitle(const std::string& title, const std::string& subtitle) {
  if (!pullingView_) return;
  updatePullingViewFrame();
  pullingView_->setEmpty(false);
  pullingView_->setShowsLoading(true);
  pullingView_->titleLabel()->setText(title);
  pullingView_->subtitleLabel()->setText(subtitle);
  scrollIndicator_->hideAnimated(false, true);
  pullingView_->setHidden(false);
  if (webView_) webView_->setHidden(true);
}

void WPJWebPageViewController::loadNextPage() { loadAdjacentPage(true); }
void WPJWebPageViewController::loadPreviousPage() { loadAdjacentPage(false); }

void WPJWebPageViewController::loadAdjacentPage(bool forward) {
  // Refused when hasPageAtIndex rejects the neighbour's index.
  if (!hasPageAtIndex(currentPageIndex_ + (forward ? 1 : -1))) return;
  killScroll();
  std::int64_t shown = currentPageIndex_;
  currentPageIndex_ += forward ? 1 : -1;
  if (pullingView_) pullingView_->setPlacesTitlesAtTop(!forward);
  auto source = dataSource();
  auto request = source ? source->webPageViewControllerURLRequestForIndex(*this, currentPageIndex_) : std::nullopt;
  if (!request || !webView_) {
    // No such page after all: nothing loads, so nothing may wait for it.
    currentPageIndex_ = shown;
    return;
  }
  rememberShownIndex(shown);
  webView_->loadRequest(*request);
  // The cover appears only if the load is still pending after kLoadingDisplayDelay; a load
  // finishing sooner cancels the timer, so the cover never shows.
  cancelLoadingTitles();
  loadingTitles_ = {titleForIndex(currentPageIndex_), forward ? forwardSubtitle_ : backwardSubtitle_};
  std::weak_ptr<WPJWebPageViewController> weak = sharedAs<WPJWebPageViewController>();
  loadingTitlesTimer_ = dispatch::RunLoop::main().schedule(kLoadingDisplayDelay, [weak] {
    auto self = weak.lock();
    if (!self || !self->loadingTitles_) return;
    // Zeroed before use, so a later cancelLoadingTitles does not cancel a timer that already
    // fired.
    self->loadingTitlesTimer_ = 0;
    auto [title, subtitle] = *self->loadingTitles_;
    self->loadingWithTitleSubtitle(title, subtitle);
  });
}

void WPJWebPageViewController::cancelLoadingTitles() {
  if (loadingTitlesTimer_) dispatch::RunLoop::main().cancelTimer(loadingTitlesTimer_);
  // Zero marks that no timer is pending.
  loadingTitlesTimer_ = 0;
}

// --- navigation callbacks

void WPJWebPageViewController::decidePolicyForNavigationAction(
    web::WebView&, const web::NavigationAction& action, std::function<void(web::NavigationActionPolicy)> decisionHandler) {
  std::optional<bool> allowed;
  if (auto d = delegate()) allowed = d->webPageViewControllerShouldStartLoadWithNavigationAction(*this, action);
  // Without a delegate, or when it has no opinion, the navigation is allowed.
  decisionHandler(allowed.value_or(true) ? web::NavigationActionPolicy::Allow : web::NavigationActionPolicy::Cancel);
}

void WPJWebPageViewController::didStartProvisionalNavigation(web::WebView&) {
  if (auto d = delegate()) d->webPageViewControllerDidStartLoad(*this);
}

void WPJWebPageViewController::didFinishNavigation(web::WebView&) {
  cancelLoadingTitles();
  // The load succeeded, so there is no earlier index to go back to.
  indexBeforeLoad_.reset();
  std::weak_ptr<WPJWebPageViewController> weak = sharedAs<WPJWebPageViewController>();
  auto& loop = dispatch::RunLoop::main();
  if (thumbTimer_) loop.cancelTimer(thumbTimer_);
  // The thumb is recomputed one turn later, replacing any pending update.
  thumbTimer_ = loop.schedule(0, [weak] {
    if (auto self = weak.lock()) {
      self->thumbTimer_ = 0;
      self->updateSliderThumbHeight();
    }
  });
  // No loading cover is up: the page is simply shown and reported.
  if (!pullingView_ || !pullingView_->showsLoading()) {
    if (pullingView_) pullingView_->setHidden(true);
    if (webView_) webView_->setHidden(false);
    if (auto d = delegate()) d->webPageViewControllerDidFinishLoad(*this);
    return;
  }
  auto scroll = webView_->scrollView();
  double contentHeight = scroll->contentSize().height, height = webView_->bounds().height();
  // A backward turn into a previous chapter taller than the view scrolls it to its end with
  // animation, e.g. content 3000 in an 800 view goes to offset 2200; the finish steps wait in
  // showWebViewBlock_ until that animation ends.
  if (scrollsToBottomForBackward_ && loadsPrevChapter_ && contentHeight > height) {
    showWebViewBlock_ = [weak] {
      if (auto self = weak.lock()) self->runFinishSteps();
    };
    scroll->setContentOffset({0, contentHeight - height}, true);
    return;
  }
  runFinishSteps();
}

// Reveals the page: relayout, report, remove the cover, then replay a scroll so the slider and
// pulling view match the new offset.
void WPJWebPageViewController::runFinishSteps() {
  if (!webView_ || !pullingView_) return;
  updateWebViewFrame();
  if (auto d = delegate()) d->webPageViewControllerDidFinishLoad(*this);
  pullingView_->setHidden(true);
  pullingView_->setTitleEdge({});
  webView_->setHidden(false);
  pullingView_->setShowsLoading(false);
  scrollViewDidScroll(*webView_->scrollView());
}

void WPJWebPageViewController::didFailNavigation(web::WebView&, const base::Error& error) { handleFailWithError(error); }

void WPJWebPageViewController::handleFailWithError(const base::Error& error) {
  cancelLoadingTitles();
  updateSliderThumbHeight();
  // The page shown is still the one before the failed load (a load that another replaced is no failure of it).
  bool superseded = error.domain == web::kURLErrorDomain && error.code == web::kURLErrorCancelled;
  // A cancelled load was replaced by another, whose own finish or failure settles the index; any
  // other error restores the index shown before, e.g. a pull from page 3 to 4 that fails puts 3
  // back.
  if (indexBeforeLoad_ && !superseded) {
    currentPageIndex_ = *indexBeforeLoad_;
    indexBeforeLoad_.reset();
  }
  if (isViewLoaded() && pullingView_) {
    // A pull turn slid the page and the slider off screen before this load: they come back in place.
    if (webView_) {
      updateWebViewFrame();
      updateSliderLayout();
      webView_->setHidden(false);
    }
    pullingView_->setHidden(true);
    pullingView_->setShowsLoading(false);
  }
  // The delegate hears of every failure, cancellations included.
  if (auto d = delegate()) d->webPageViewControllerDidFailLoadWithError(*this, error);
}

// --- scrolling

void WPJWebPageViewController::scrollViewDidScroll(ui::ScrollView& scroll) {
  if (!isOwnScrollView(scroll) || !pullingView_) return;
  // Nothing to measure before content arrives.
  if (scroll.contentSize().height == 0) return;
  std::int64_t pages = numberOfPages();
  // With a source and fewer than two pages there is no neighbour; right-to-left pages have no
  // pulling view.
  if ((dataSource() && pages < 2) || isRtlMode()) return;
  ui::EdgeInsets rest = scroll.verticalScrollIndicatorInsets();
  double y = scroll.contentOffset().y;
  double webHeight = webView_->bounds().height(), scrollHeight = scroll.bounds().height();
  double whole = std::max(scroll.contentSize().height, scrollHeight);
  double visibleBottom = y + scrollHeight;

  // The slider value is the offset over the scrollable room, kept in 0–1: offset 600, content
  // 2000, an 800 view gives 600/1200 = 0.5; no room gives 0.
  double room = whole - webHeight;
  scrollIndicator_->setValue(room > 0 ? std::clamp(std::max(y, 0.0) / room, 0.0, 1.0) : 0);

  // Top: pulled down past the top inset; bottom: the visible bottom passes the content end plus
  // the bottom inset. With neither, the band hides and the slider rests at the top inset.
  bool top = -y > rest.top, bottom = visibleBottom > whole + rest.bottom;
  if (!top && !bottom) {
    pullingView_->setHidden(true);
    setSliderY(rest.top);
    return;
  }
  pullingView_->setHidden(false);
  ui::Rect frame = pullingView_->frame();
  if (top) {
    // Its bottom edge follows the page's top down: offset -120 puts it 120 points below the web
    // view's top.
    frame.origin.y = webView_->frame().minY() - frame.height() - y;
    pullingView_->setFrame(frame);
    pullingView_->setPlacesTitlesAtTop(false);
  } else {
    // Its top edge follows the page's end up: it sits the overscroll (visibleBottom - whole) above
    // the web view's bottom.
    frame.origin.y = webView_->frame().minY() + scrollHeight - (visibleBottom - whole);
    pullingView_->setFrame(frame);
    pullingView_->setPlacesTitlesAtTop(true);
  }
  // Past the first or last page, or with fewer than two pages, the band is empty and its title
  // blanked.
  bool empty = pages < 2 || (top && currentPageIndex_ == 0) || (bottom && currentPageIndex_ == pages - 1);
  pullingView_->setEmpty(empty);
  pullingView_->titleLabel()->setText(empty ? "" : titleForIndex(currentPageIndex_ + (top ? -1 : 1)));
  if (!empty) pullingView_->subtitleLabel()->setText(pullingView_->placesTitlesAtTop() ? forwardSubtitle_ : backwardSubtitle_);
  ui::EdgeInsets inset = scroll.contentInset();
  // The slider rides with the pull 2 points inside the moved edge, e.g. offset -120 puts it at
  // 122.
  setSliderY(top ? 2 - y : whole - visibleBottom - 2 + inset.bottom + inset.top);
}

void WPJWebPageViewController::scrollViewWillBeginDragging(ui::ScrollView& scroll) {
  if (!isOwnScrollView(scroll) || !pullingView_) return;
  // Shown as a drag starts, unless a load covers the page, the book is right-to-left, or the
  // slider itself is being touched.
  if (!pullingView_->showsLoading() && !isRtlMode() && !scrollIndicator_->isTouching()) scrollIndicator_->showAnimated(false);
}

void WPJWebPageViewController::scrollViewDidEndDragging(ui::ScrollView& scroll, bool willDecelerate) {
  // A drag that decelerates is handled by the deceleration callbacks instead.
  if (!isOwnScrollView(scroll) || !pullingView_ || willDecelerate) return;
  if (!pullingView_->showsLoading() && !isRtlMode() && !scrollIndicator_->isTouching()) {
    scrollIndicator_->hideAnimated(true, false);
  }
}

// A release past an edge by more than kPullThreshold turns to a neighbour that exists: backward
// needs an index above 0, forward one below the last.
WPJWebPageViewController::Pull WPJWebPageViewController::releasedPull() {
  auto scroll = webView_->scrollView();
  ui::EdgeInsets rest = scroll->verticalScrollIndicatorInsets();
  double y = scroll->contentOffset().y;
  double whole = std::max(scroll->contentSize().height, scroll->bounds().height());
  double visibleBottom = y + scroll->bounds().height();
  std::int64_t pages = numberOfPages();
  // E.g. with top inset 50, backward needs an offset below -(50 + kPullThreshold).
  if (-y > rest.top + kPullThreshold && currentPageIndex_ > 0) return Pull::Backward;
  if (visibleBottom > whole + rest.bottom + kPullThreshold && currentPageIndex_ >= 0 && currentPageIndex_ < pages - 1) {
    return Pull::Forward;
  }
  return Pull::None;
}

void WPJWebPageViewController::scrollViewWillBeginDecelerating(ui::ScrollView& scroll) {
  if (!isOwnScrollView(scroll) || !pullingView_ || numberOfPages() < 2) return;
  if (isRtlMode()) {
    turnByPageKey();
    return;
  }
  Pull pull = releasedPull();
  if (pull == Pull::None) {
    scrollIndicator_->showAnimated(false);
    return;
  }
  // The insets hold the page where the finger left it.
  ui::EdgeInsets rest = scroll.verticalScrollIndicatorInsets();
  double y = scroll.contentOffset().y;
  if (pull == Pull::Backward) {
    // Backward grows the top inset to the pulled distance, e.g. inset 50 at offset -150 gives 200,
    // so the page stays pulled down instead of bouncing back; forward widens the bottom inset by
    // the overscroll the same way.
    scroll.setContentInset({rest.top - y, 0, 0, 0});
  } else {
    double whole = std::max(scroll.contentSize().height, scroll.bounds().height());
    scroll.setContentInset({0, 0, y + scroll.bounds().height() - whole + rest.bottom, 0});
  }
  // Input stays off until deceleration ends, so the held page cannot be dragged mid-turn.
  scroll.setUserInteractionEnabled(false);
  scrollIndicator_->hideAnimated(false, true);
  killScroll();
}

// A right-to-left book's pages are not pulled; Page Down at the end of a page (Page Up at its start)
// still turns it, at once, as the page navigation control does.
void WPJWebPageViewController::turnByPageKey() {
  auto scroll = webView_->scrollView();
  // Only an overscroll that is a page step turns the page.
  if (!scroll->overscroll().isSteppingPage()) return;
  Pull pull = releasedPull();
  if (pull == Pull::None) return;
  // The offset is brought back inside the content, without animation, before the turn.
  scroll->setContentOffset(scroll->clampedContentOffset(scroll->contentOffset()), false);
  if (pull == Pull::Forward)
    loadNextPage();
  else
    loadPreviousPage();
}

void WPJWebPageViewController::scrollViewDidEndDecelerating(ui::ScrollView& scroll) {
  if (!isOwnScrollView(scroll) || !pullingView_ || numberOfPages() < 2 || isRtlMode()) return;
  Pull pull = releasedPull();
  // Restores input and the slider's visibility after a pull that turns no page.
  auto settle = [this, &scroll] {
    scroll.setUserInteractionEnabled(true);
    if (scrollIndicator_->isTouching()) scrollIndicator_->showAnimated(false);
    else scrollIndicator_->hideAnimated(true, false);
  };
  if (pull == Pull::None) {
    settle();
    return;
  }
  scrollIndicator_->hideAnimated(false, true);
  bool backward = pull == Pull::Backward;
  std::int64_t shown = currentPageIndex_;
  currentPageIndex_ += backward ? -1 : 1;
  auto source = dataSource();
  auto request = source ? source->webPageViewControllerURLRequestForIndex(*this, currentPageIndex_) : std::nullopt;
  if (!request) {
    // There is no page to turn to: everything goes back to how it was, and the page back into place.
    currentPageIndex_ = shown;
    scroll.setContentInset(scroll.verticalScrollIndicatorInsets());
    scroll.setContentOffset(scroll.clampedContentOffset(scroll.contentOffset()), true);
    settle();
    return;
  }
  // An anchor neighbour lives in the page already shown: it loads in place, with no slide.
  if (isAnchorRequest(*request)) {
    loadPageAtIndex(currentPageIndex_);
    scroll.setContentInset(scroll.verticalScrollIndicatorInsets());
    scroll.setUserInteractionEnabled(true);
    return;
  }
  // The slide moves the pulling view to the safe-area top (or a band above it) and pushes the page
  // off screen by its height less the held inset; on completion the cover takes over and the
  // neighbour loads.
  rememberShownIndex(shown);
  std::weak_ptr<WPJWebPageViewController> weak = sharedAs<WPJWebPageViewController>();
  ui::animate(
      kSlideDuration,
      [this, backward] {
        auto scroll = webView_->scrollView();
        double safeTop = view()->safeAreaInsets().top;
        ui::Rect pulling = pullingView_->frame();
        pulling.origin.y = backward ? safeTop : safeTop - kBand;
        pullingView_->setFrame(pulling);
        ui::Rect web = webView_->frame();
        web.origin.y = backward ? web.height() - scroll->contentInset().top : scroll->contentInset().bottom - web.height();
        webView_->setFrame(web);
        setSliderY(web.origin.y);
      },
      [weak, backward](bool) {
        auto self = weak.lock();
        if (!self || !self->webView_ || !self->pullingView_) return;
        auto scroll = self->webView_->scrollView();
        // Kept so didFinishNavigation can scroll a backward-loaded chapter to its end.
        self->loadsPrevChapter_ = backward;
        self->pullingView_->setShowsLoading(true);
        scroll->setContentInset(scroll->verticalScrollIndicatorInsets());
        scroll->setUserInteractionEnabled(true);
        self->webView_->setHidden(true);
        // loadPageAtIndex's own rememberShownIndex keeps the index stored above, since only the
        // first is kept.
        self->loadPageAtIndex(self->currentPageIndex_);
      });
}

void WPJWebPageViewController::scrollViewDidEndScrollingAnimation(ui::ScrollView& scroll) {
  if (!isOwnScrollView(scroll) || numberOfPages() < 2 || isRtlMode() || !showWebViewBlock_) return;
  // Run once, on a later turn.
  dispatch::RunLoop::main().post(std::move(showWebViewBlock_));
  // The moved-from function is reset explicitly, so the check above finds it empty next time.
  showWebViewBlock_ = nullptr;
}

// --- the slider

void WPJWebPageViewController::sliderValueChanged(const std::shared_ptr<ui::ModelObject>&) {
  if (!webView_) return;
  auto scroll = webView_->scrollView();
  ui::EdgeInsets rest = scroll->verticalScrollIndicatorInsets();
  double value = scrollIndicator_->value();
  double contentHeight = scroll->contentSize().height;
  double frameHeight = scroll->frame().height(), sliderHeight = scrollIndicator_->frame().height();
  // The inverse of the slider: value times (content - frame + slider length) less the top inset,
  // capped at the lowest offset; content 2000, frame 800, slider 700, top 50, value 0.5 gives 950
  // - 50 = 900.
  double y = std::min((contentHeight - frameHeight + sliderHeight) * value - rest.top, contentHeight - frameHeight + rest.bottom);
  scroll->setContentOffset({scroll->contentOffset().x, y}, false);
}
