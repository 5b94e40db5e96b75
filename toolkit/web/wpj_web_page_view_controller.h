#pragma once
// A sequence of pages, numbered 0 to n − 1 by a data source, shown one at a time in one web view,
// each scrolling vertically. Pulling a page past its top or bottom edge uncovers, behind it, the title
// of the page a release would open; released more than 64 pt past the edge, the page is held, slides
// away and that page loads, while the pulling view covers the screen with a title and a spinner. A
// thin slider at the right edge stands in for the scroll indicator and scrolls the page when dragged.
//
// The controller makes no web view: a subclass makes one and hands it over. The controller is the web
// view's navigation delegate and its scroll view's delegate; a subclass leaves both in place.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/error.h"
#include "platform/base/url.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"
#include "platform/web/navigation.h"
#include "platform/web/web_view.h"
#include "toolkit/ui/wpj_pulling_view.h"
#include "toolkit/ui/wpj_scroll_indicator_slider.h"

class WPJWebPageViewController;

// Every question but the request has an answer by default.
class WPJWebPageViewControllerDataSource {
 public:
  virtual ~WPJWebPageViewControllerDataSource() = default;
  // Whether the pages progress right to left (they then scroll sideways): no pulling, page turns by
  // pulling or slider.
  virtual bool isRtlMode(WPJWebPageViewController&) { return false; }
  virtual std::int64_t numberOfPagesInWebPageViewController(WPJWebPageViewController&) { return 0; }
  // The page's address, or none when there is no such page.
  virtual std::optional<base::URL> webPageViewControllerURLRequestForIndex(WPJWebPageViewController&, std::int64_t index) = 0;
  // The page's title (empty when it has none); none means the data source does not tell titles.
  virtual std::optional<std::string> webViewPageControllerTitleForIndex(WPJWebPageViewController&, std::int64_t index) {
    return std::nullopt;
  }
  // Shown under the previous and the next page's title; none: "Previous" and "Next".
  virtual std::optional<std::string> backwardSubtitleForWebPageViewController(WPJWebPageViewController&) {
    return std::nullopt;
  }
  virtual std::optional<std::string> forwardSubtitleForWebPageViewController(WPJWebPageViewController&) {
    return std::nullopt;
  }
};

class WPJWebPageViewControllerDelegate {
 public:
  virtual ~WPJWebPageViewControllerDelegate() = default;
  // Whether the web view may go there; none (the default) allows every navigation.
  virtual std::optional<bool> webPageViewControllerShouldStartLoadWithRequestNavigationType(WPJWebPageViewController&,
                                                                                            const base::URL& request,
                                                                                            web::NavigationType type) {
    return std::nullopt;
  }
  // The same question with all the engine tells of the navigation (its frame, whether the user
  // started it, whether it asks for a new window); by default the question above.
  virtual std::optional<bool> webPageViewControllerShouldStartLoadWithNavigationAction(WPJWebPageViewController& controller,
                                                                                       const web::NavigationAction& action) {
    return webPageViewControllerShouldStartLoadWithRequestNavigationType(controller, action.url, action.navigationType);
  }
  virtual void webPageViewControllerDidStartLoad(WPJWebPageViewController&) {}
  // The page has loaded and is shown.
  virtual void webPageViewControllerDidFinishLoad(WPJWebPageViewController&) {}
  virtual void webPageViewControllerDidFailLoadWithError(WPJWebPageViewController&, const base::Error& error) {}
};

class WPJWebPageViewController : public ui::ViewController,
                                 public web::NavigationDelegate,
                                 public ui::ScrollViewDelegate {
 public:
  // How far past an edge a released page must be pulled to turn (strictly more).
  static constexpr double kPullThreshold = 64;
  static constexpr double kSlideDuration = 0.3;
  // A page turned with next or previous shows its loading display only when it takes longer than this.
  static constexpr double kLoadingDisplayDelay = 0.3;
  static constexpr double kMinimumThumbLength = 44;

  static std::shared_ptr<WPJWebPageViewController> init();
  WPJWebPageViewController();
  ~WPJWebPageViewController() override;
  std::string className() const override { return "WPJWebPageViewController"; }

  const std::shared_ptr<web::WebView>& webView() const { return webView_; }
  // Detaches the previous web view and, once the view is loaded, installs this one.
  void setWebView(std::shared_ptr<web::WebView> webView);
  // Made when the view loads.
  const std::shared_ptr<WPJPullingView>& pullingView() const { return pullingView_; }
  const std::shared_ptr<WPJScrollIndicatorSlider>& scrollIndicator() const { return scrollIndicator_; }

  // The page shown or being loaded; setting it loads nothing (-1: no page).
  std::int64_t currentPageIndex() const { return currentPageIndex_; }
  void setCurrentPageIndex(std::int64_t index) { currentPageIndex_ = index; }
  // The request loadPageAtIndex obtained last; loaded by the view set-up when a web view is there.
  const std::optional<base::URL>& request() const { return request_; }

  std::shared_ptr<WPJWebPageViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
  // Asks for the two subtitles at once and keeps them.
  void setDataSource(std::weak_ptr<WPJWebPageViewControllerDataSource> dataSource);
  std::shared_ptr<WPJWebPageViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<WPJWebPageViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  // A page reached by pulling backward is shown scrolled to its bottom.
  bool scrollsToBottomForBackward() const { return scrollsToBottomForBackward_; }
  void setScrollsToBottomForBackward(bool scrolls) { scrollsToBottomForBackward_ = scrolls; }
  bool isRtlMode();

  // Loads the data source's page (nothing at all when it has no request for the index).
  void loadPageAtIndex(std::int64_t index);
  // With the title (a space when none) and "LOADING...".
  void loadRequestActivityIndicatorTitle(const base::URL& request, const std::optional<std::string>& title);
  // Shows the loading display, unless the request only moves within the page shown, and loads it.
  virtual void loadRequestActivityIndicatorTitleSubtitle(const base::URL& request, const std::string& title,
                                                         const std::string& subtitle);
  // The loading display: the pulling view covers the page with the texts and a spinner.
  void loadingWithTitleSubtitle(const std::string& title, const std::string& subtitle);
  // The page after or before the current one, its title shown only when it takes longer than 0.3 s.
  virtual void loadNextPage();
  virtual void loadPreviousPage();

  void loadView() override;
  void viewDidLayoutSubviews() override;

  // web::NavigationDelegate
  void decidePolicyForNavigationAction(web::WebView&, const web::NavigationAction& action,
                                       std::function<void(web::NavigationActionPolicy)> decisionHandler) override;
  void didStartProvisionalNavigation(web::WebView&) override;
  void didFinishNavigation(web::WebView&) override;
  void didFailNavigation(web::WebView&, const base::Error& error) override;

  // ui::ScrollViewDelegate, for the web view's scroll view
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;
  void scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
  void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override;

 protected:
  // Whether the request only moves to an anchor of the page shown.
  bool isAnchorRequest(const base::URL& request) const;
  // Whether the data source has a page at the index: only such indexes are asked for.
  bool hasPageAtIndex(std::int64_t index) { return index >= 0 && index < numberOfPages(); }

 private:
  enum class Pull { None, Backward, Forward };

  std::int64_t numberOfPages();
  std::string titleForIndex(std::int64_t index);
  void setupWebViewIfNeeded();
  void updateWebViewFrame();
  void updateSliderLayout();
  void updateSliderThumbHeight();
  void updatePullingViewFrame();
  void killScroll();
  bool isOwnScrollView(const ui::ScrollView& scrollView) const;
  // The turn a release would make now (the hold and the turn test the same).
  Pull releasedPull();
  void turnByPageKey();
  void setSliderY(double y);
  void loadAdjacentPage(bool forward);
  void cancelLoadingTitles();
  void runFinishSteps();
  void handleFailWithError(const base::Error& error);
  void sliderValueChanged(const std::shared_ptr<ui::ModelObject>& sender);
  // A load replaces the page shown at `index`: a failure comes back to it.
  void rememberShownIndex(std::int64_t index);

  std::shared_ptr<web::WebView> webView_;
  std::shared_ptr<WPJPullingView> pullingView_;
  std::shared_ptr<WPJScrollIndicatorSlider> scrollIndicator_;
  std::int64_t currentPageIndex_ = 0;
  std::optional<base::URL> request_;
  std::weak_ptr<WPJWebPageViewControllerDataSource> dataSource_;
  std::weak_ptr<WPJWebPageViewControllerDelegate> delegate_;
  bool scrollsToBottomForBackward_ = false;

  std::string backwardSubtitle_, forwardSubtitle_;
  ui::Size curContentSize_;
  bool loadsPrevChapter_ = false;
  std::function<void()> showWebViewBlock_;
  std::optional<std::pair<std::string, std::string>> loadingTitles_;
  dispatch::RunLoop::TimerId loadingTitlesTimer_ = 0, thumbTimer_ = 0;
  std::optional<std::int64_t> indexBeforeLoad_;
  ui::Observation contentSizeObservation_;
};
