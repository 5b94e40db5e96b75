// The reading screen's opening of a book and loading of its pages: creation, the document, the page
// resources, the start page, MHT pages, the answers to the paged controller, the navigation rule,
// the page load events, the placeholder and the presentation services.
#include "reader/chm_page_view_controller.h"

#include <algorithm>

#include "engine/chm_document.h"
#include "engine/url_scheme.h"
#include "platform/base/path.h"
#include "platform/base/strings.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/screen.h"
#include "reader/chm_localized_string.h"
#include "reader/chm_page_resources.h"
#include "reader/chm_reader_state.h"
#include "reader/chm_records.h"
#include "reader/preferences.h"
#include "toolkit/foundation/url_extensions.h"
#include "toolkit/ui/view_controller_extensions.h"
#include "toolkit/ui/wpj_image_view_controller.h"
#include "toolkit/web/web_view_extensions.h"

namespace {

// Where a book that cannot be shown may be sent, named in the failure placeholder.
constexpr const char* kSupportEmailAddress = "books@tomelet.org";

constexpr const char* kMHTWaitingTitle =
    "Please be patient while handling the large MHT file.\nRelax and take a cup of coffee, we may need 10 minutes.";
constexpr const char* kMHTWaitingSubtitle = "A long-time task...";

std::string uppercasedLocalized(std::string_view english) { return base::uppercased(CHMLocalizedString(english)); }

}  // namespace

const std::vector<std::string>& CHMPageViewController::imageExtensions() {
  static const std::vector<std::string> extensions = {"jpg", "png", "gif", "jpeg", "bmp"};
  return extensions;
}

// --- creation and going away

std::shared_ptr<CHMPageViewController> CHMPageViewController::initWithCHMDocument(std::shared_ptr<CHMDocument> document) {
  auto screen = std::make_shared<CHMPageViewController>();
  screen->handleNotifications();
  ui::Application::sharedApplication()->setIdleTimerDisabled(true);
  // The view is not loaded yet: this only stores the document, which the view set-up opens.
  screen->setDocument(std::move(document));
  screen->makeMenuManager();
  return screen;
}

CHMPageViewController::CHMPageViewController() = default;

CHMPageViewController::~CHMPageViewController() {
  ui::Application::sharedApplication()->setIdleTimerDisabled(false);
  if (document_) document_->cancelLoadMHT();
}

// --- the view

void CHMPageViewController::loadView() {
  WPJWebPageViewController::loadView();
  statusBarBgView_ = ui::View::initWithFrame({});
  buildSearchControl();
  setToolbarItems(makeToolbarItems(), false);

  titleView_ = WPJNavigationItemTitleView::initWithFrame({});
  titleView_->setTextLabelFont(ui::Font::boldSystemFontOfSize(15));
  titleView_->setDetailTextLabelFont(ui::Font::systemFontOfSize(11));
  titleView_->setTextLabelFontForPhoneLandscape(ui::Font::boldSystemFontOfSize(13));
  titleView_->setDetailTextLabelFontForPhoneLandscape(ui::Font::systemFontOfSize(11));
  navigationItem()->setTitleView(titleView_);

  openDocument();
}

// --- the document

void CHMPageViewController::setDocument(std::shared_ptr<CHMDocument> document) {
  if (document_ && isViewLoaded()) saveLastReadPosition();
  if (document_ && document_ != document) document_->cancelLoadMHT();
  document_ = std::move(document);
  if (isViewLoaded()) openDocument();
}

void CHMPageViewController::showLoadingDocumentWithTitle(const std::string& title) {
  if (!isViewLoaded()) return;
  if (placeholderVC_) wpj_removePlaceholderViewController(sharedAs<ui::ViewController>(), placeholderVC_);
  titleView_->textLabel()->setText(CHMLocalizedString("Loading..."));
  titleView_->detailTextLabel()->setText(title);
  loadingWithTitleSubtitle(title, uppercasedLocalized("Loading..."));
}

void CHMPageViewController::openDocument() {
  installWebView();
  CHMDocument::setCurrentDocument(document_);
  restoreLastReadPositionDisabled_ = false;
  pageRequest_.reset();
  setBarsHidden(!document_, true);
  if (!document_) {
    setEmptyDocument();
    return;
  }
  if (placeholderVC_) wpj_removePlaceholderViewController(sharedAs<ui::ViewController>(), placeholderVC_);

  auto self = sharedAs<CHMPageViewController>();
  setDataSource(std::static_pointer_cast<WPJWebPageViewControllerDataSource>(self));
  setDelegate(std::static_pointer_cast<WPJWebPageViewControllerDelegate>(self));
  setCurrentPageIndex(-1);
  CHMSetPageResources(*document_, extraCSS(), CHMPreferences().isExtraFormattingEnabled());
  chooseStartPage();
  auto record = CHMReaderState::file(*document_);
  std::string title = record ? record->title().value_or("") : "";
  titleView_->detailTextLabel()->setText(title);
  // The page is swapped in for the loading display once it has loaded.
  titleView_->textLabel()->setText(CHMLocalizedString("Loading..."));
  loadingWithTitleSubtitle(title.empty() ? " " : title, uppercasedLocalized("Loading..."));
  loadStartPage();
  givePageTheKeyboard();
}

void CHMPageViewController::givePageTheKeyboard() {
  if (document_ && chmWebView_) chmWebView_->becomeFirstResponder();
}

// One web view serves every book the screen opens: made once, and started afresh for each book, so
// nothing of the book before stays in it (its history, find, zoom, scroll place, scripts' answers).
// A new web view would cost a new web process every time.
void CHMPageViewController::installWebView() {
  if (chmWebView_) {
    chmWebView_->startAfresh();
    return;
  }
  auto self = sharedAs<CHMPageViewController>();
  chmWebView_ = CHMWebView::initWithController(std::static_pointer_cast<CHMWebViewController>(self));
  chmWebView_->setFindInteractionEnabled(true);
  setWebView(chmWebView_);
  std::weak_ptr<CHMPageViewController> weak = self;
  contentSizeObservation_ = chmWebView_->scrollView()->observe("contentSize", [weak] {
    if (auto self = weak.lock()) self->contentSizeDidChange();
  });
  view()->insertSubviewAboveSubview(statusBarBgView_, chmWebView_);
}

// The stored reading place's page when it still exists ("blank" or a vanished page: the home page);
// a stored place without a page but with a spine index in the spine: that index; else the first
// spine page, or none with an empty spine.
void CHMPageViewController::chooseStartPage() {
  auto record = CHMReaderState::file(*document_);
  std::shared_ptr<CHMReadPosition> stored = record ? record->lastReadPosition() : nullptr;
  std::string path = stored ? stored->pagePath().value_or("") : "";
  if (!path.empty() && (path == "blank" || !document_->objectExistsOnPath(path))) path = document_->homePath().value_or("");
  std::int64_t pages = numberOfPagesInWebPageViewController(*this);
  if (!path.empty()) {
    pageRequest_ = document_->protocolURLForPath(path);
  } else if (stored && stored->pagePath().value_or("").empty() && stored->pageIndex() >= 0 && stored->pageIndex() < pages) {
    setCurrentPageIndex(stored->pageIndex());
  } else {
    setCurrentPageIndex(pages > 0 ? 0 : -1);
  }
}

void CHMPageViewController::loadStartPage() {
  if (pageRequest_) {
    // A stored MHT page is unpacked first, like any other; every other start page goes to the web
    // view directly, without the loading display.
    if (needsMHTUnpacking(pageRequest_->path())) {
      auto item = document_->TOCItemAtRelativePath(pageRequest_->path());
      loadRequestActivityIndicatorTitleSubtitle(*pageRequest_, item && item->title() ? *item->title() : " ",
                                                uppercasedLocalized("Loading..."));
    } else {
      chmWebView_->loadRequest(*pageRequest_);
    }
  } else if (currentPageIndex() == -1) {
    showPageFailToLoad();
  } else {
    loadPageAtIndex(currentPageIndex());
  }
}

std::string CHMPageViewController::extraCSS() {
  double systemSize = ui::Font::preferredBodyFontSize();
  if (!document_) return CHMPreferences::extraCSSByUserDefaults(isDark(), systemSize, 1.0);
  return CHMUserStyleForDocument(*document_, isDark(), systemSize);
}

bool CHMPageViewController::isDark() const { return traitCollection().userInterfaceStyle == ui::UserInterfaceStyle::Dark; }

void CHMPageViewController::setEmptyDocument() {
  CHMDocument::setCurrentDocument(nullptr);
  setDataSource({});
  setDelegate({});
  if (!isViewLoaded()) return;
  // The page of the book before goes with it, also from under the placeholder.
  if (chmWebView_ && chmWebView_->URL()) chmWebView_->loadHTMLStringBaseURL("", base::URL::URLWithString("about:blank").value());
  showTips(std::nullopt);
}

// --- MHT pages

bool CHMPageViewController::needsMHTUnpacking(const std::string& path) {
  return document_ && document_->isMHTPath(path) && !document_->isMHTAvailableAtPath(path);
}

void CHMPageViewController::loadRequestActivityIndicatorTitleSubtitle(const base::URL& request, const std::string& title,
                                                                     const std::string& subtitle) {
  std::string path = request.path();
  if (!needsMHTUnpacking(path)) {
    WPJWebPageViewController::loadRequestActivityIndicatorTitleSubtitle(request, title, subtitle);
    return;
  }
  auto item = document_->TOCItemAtRelativePath(path);
  titleView_->textLabel()->setText(item && item->title() ? *item->title() : CHMLocalizedString("Loading..."));
  document_->cancelLoadMHT();
  std::weak_ptr<CHMPageViewController> weak = sharedAs<CHMPageViewController>();
  std::weak_ptr<CHMDocument> book = document_;
  document_->loadMHTAtPath(path, [weak, book, request, title, subtitle](const std::string&) {
    auto self = weak.lock();
    // An unpack of a book that was left meanwhile has nothing to show here.
    if (!self || !self->document_ || self->document_ != book.lock()) return;
    self->WPJWebPageViewController::loadRequestActivityIndicatorTitleSubtitle(request, title, subtitle);
  });
  loadingWithTitleSubtitle(CHMLocalizedString(kMHTWaitingTitle), CHMLocalizedString(kMHTWaitingSubtitle));
}

// --- answers to the paged controller

bool CHMPageViewController::isRtlMode(WPJWebPageViewController&) { return document_ && document_->isRTLMode(); }

std::int64_t CHMPageViewController::numberOfPagesInWebPageViewController(WPJWebPageViewController&) {
  if (!document_ || !document_->spine()) return 0;
  return static_cast<std::int64_t>(document_->spine()->size());
}

std::optional<base::URL> CHMPageViewController::webPageViewControllerURLRequestForIndex(WPJWebPageViewController&,
                                                                                       std::int64_t index) {
  std::int64_t pages = numberOfPagesInWebPageViewController(*this);
  if (index < 0 || index >= pages) {
    showPageFailToLoad();
    return std::nullopt;
  }
  return document_->protocolURLForPath((*document_->spine())[index]);
}

std::optional<std::string> CHMPageViewController::webViewPageControllerTitleForIndex(WPJWebPageViewController&,
                                                                                     std::int64_t index) {
  if (index < 0 || index >= numberOfPagesInWebPageViewController(*this)) return "";
  auto item = document_->TOCItemAtRelativePath((*document_->spine())[index]);
  return item && item->title() ? *item->title() : "";
}

std::optional<std::string> CHMPageViewController::backwardSubtitleForWebPageViewController(WPJWebPageViewController&) {
  return uppercasedLocalized("Previous Chapter");
}

std::optional<std::string> CHMPageViewController::forwardSubtitleForWebPageViewController(WPJWebPageViewController&) {
  return uppercasedLocalized("Next Chapter");
}

// --- the navigation rule

// In this order: the app's own scheme loads (a link to a picture opens the light box instead); a
// call from the page script, from any frame, is handled; a main-frame navigation (or a new window)
// that the user started, to a web address, goes to the browser; everything else is cancelled quietly.
std::optional<bool> CHMPageViewController::webPageViewControllerShouldStartLoadWithNavigationAction(
    WPJWebPageViewController&, const web::NavigationAction& action) {
  const base::URL& url = action.url;
  if (url.scheme() == kCHMURLScheme) {
    if (action.navigationType == web::NavigationType::LinkActivated) {
      std::string extension = base::lowercased(base::path::pathExtension(url.path()));
      const auto& images = imageExtensions();
      if (std::find(images.begin(), images.end(), extension) != images.end()) {
        showImageInLightBoxWithPathPoint(url.path(), {});
        return false;
      }
    }
    // The finish step finds the page's index again from its address.
    bool movesPage = action.navigationType == web::NavigationType::LinkActivated ||
                     action.navigationType == web::NavigationType::BackForward;
    if (movesPage && action.mainFrame && !action.newWindow) setCurrentPageIndex(-1);
    return true;
  }
  if (url.host() == kCHMScriptCallHost) {
    // Handled once the engine has its answer: a call may ask the page questions of its own.
    std::weak_ptr<CHMPageViewController> weak = sharedAs<CHMPageViewController>();
    dispatch::RunLoop::main().post([weak, url] {
      if (auto self = weak.lock()) self->handleScriptCall(url);
    });
    return false;
  }
  bool web = url.scheme() == "http" || url.scheme() == "https";
  if (web && action.userGesture && (action.mainFrame || action.newWindow)) openBrowserWithURL(url);
  return false;
}

void CHMPageViewController::handleScriptCall(const base::URL& url) {
  if (!chmWebView_) return;
  std::string name = url.path();
  if (name.starts_with("/")) name.erase(0, 1);
  auto query = queryDictionary(url);
  if (name == "annotation") {
    if (wpj_isSelectionActive(*chmWebView_)) return;
    auto id = query.find("id");
    auto annotation = id == query.end() ? nullptr : CHMAnnotation::annotationByID(id->second);
    // A highlight that does not exist (stale, or named by the page itself) has no menu.
    if (!annotation) return;
    selectedAnnotation_ = annotation;
    std::weak_ptr<CHMPageViewController> weak = sharedAs<CHMPageViewController>();
    wpj_deselectTextWithCompletion(*chmWebView_, [weak] {
      if (auto self = weak.lock()) self->showMenuForCurrentAnnotation();
    });
  } else if (name == "img") {
    auto path = query.find("path");
    if (path != query.end()) showImageInLightBoxWithPathPoint(path->second, {});
  }
}

// --- page load events

void CHMPageViewController::webPageViewControllerDidStartLoad(WPJWebPageViewController&) {
  removeMarginMarks();
  updateBarButtonItemsStates(false);
  titleView_->textLabel()->setText(CHMLocalizedString("Loading..."));
}

void CHMPageViewController::webPageViewControllerDidFinishLoad(WPJWebPageViewController&) {
  if (auto url = chmWebView_->URL()) setCurrentPageIndex(spineIndexForURL(*url));
  titleView_->textLabel()->setText(pageTitle().value_or(""));
  updateBarButtonItemsStates(true);
  showAnnotationsOfShownPage();
  showBookmarkMarksOfShownPage();
  if (searchTermToScrollIntoVisible_) showSearchTextJumpToIndex(*searchTermToScrollIntoVisible_, searchTermIndexToScrollIntoVisible_);
  annotationToScrollIntoVisible_.reset();
  bookmarkToScrollIntoVisible_.reset();
  searchTermToScrollIntoVisible_.reset();
  if (!restoreLastReadPositionDisabled_) {
    restoreLastReadPosition();
    restoreLastReadPositionDisabled_ = true;
  }
}

void CHMPageViewController::webPageViewControllerDidFailLoadWithError(WPJWebPageViewController&, const base::Error& error) {
  // The page shown is still the one before the failed load, wherever the navigation was going.
  if (auto url = chmWebView_->URL()) setCurrentPageIndex(spineIndexForURL(*url));
  updateBarButtonItemsStates(true);
  titleView_->textLabel()->setText("");
  pullingView()->setShowsLoading(false);
  pullingView()->subtitleLabel()->setText(CHMLocalizedString("Failed to load"));
  // A load that another load replaced (the reader turned on) is no failure worth an alert.
  if (error.domain == web::kURLErrorDomain && error.code == web::kURLErrorCancelled) return;
  WPJAlertController::showAlertWithTitleMessageCancelTitleInViewController(
      CHMLocalizedString("Error Occurred"), error.localizedDescription(), CHMLocalizedString("Dismiss"),
      sharedAs<ui::ViewController>());
}

// --- the placeholder

const std::shared_ptr<WPJPlaceholderViewController>& CHMPageViewController::placeholder() {
  if (!placeholderVC_) {
    placeholderVC_ = WPJPlaceholderViewController::init();
    placeholderVC_->view()->setBackgroundColor(ui::Color::systemBackgroundColor());
    placeholderVC_->imageView()->setImage(ui::Image::imageNamed("WPJFMResources.bundle/empty"));
  }
  return placeholderVC_;
}

void CHMPageViewController::showTips(const std::optional<Tips>& tips) {
  // No page is coming: the loading display goes.
  if (pullingView() && pullingView()->showsLoading()) {
    pullingView()->setShowsLoading(false);
    pullingView()->setHidden(true);
  }
  auto& shown = placeholder();
  wpj_addPlaceholderViewController(sharedAs<ui::ViewController>(), shown);
  shown->titleLabel()->setText(tips ? tips->first : "");
  shown->descriptionLabel()->setText(tips ? tips->second : "");
  if (titleView_) {
    titleView_->textLabel()->setText("");
    titleView_->detailTextLabel()->setText("");
  }
  showNavigationBar();
}

void CHMPageViewController::showPageFailToLoad() {
  showTips(Tips{CHMLocalizedString("Fail to load page"),
                CHMLocalizedString("Can't handle this document or path. If possible, please send it to") + " " +
                    kSupportEmailAddress + " " + CHMLocalizedString("as a test file.")});
}

// --- presentation services

void CHMPageViewController::presentPopoverWithViewControllerFrom(const std::shared_ptr<ui::ViewController>& controller,
                                                                 const Anchor& anchor) {
  if (actionSheet_) actionSheet_->dismiss();
  controller->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
  auto popover = controller->popoverPresentationController();
  if (const auto* item = std::get_if<std::shared_ptr<ui::BarButtonItem>>(&anchor)) {
    popover->setBarButtonItem(*item);
  } else {
    popover->setSourceView(view());
    popover->setSourceRect(std::get<ui::Rect>(anchor));
  }
  present(controller, true);
}

void CHMPageViewController::presentActionSheetWith(const std::shared_ptr<WPJAlertController>& sheet, const Anchor& anchor) {
  auto self = sharedAs<ui::ViewController>();
  if (const auto* item = std::get_if<std::shared_ptr<ui::BarButtonItem>>(&anchor)) {
    sheet->showWithBarButtonItemFromViewController(*item, self);
  } else {
    sheet->showWithSourceViewSourceRectFromViewController(chmWebView_, std::get<ui::Rect>(anchor), self);
  }
  actionSheet_ = sheet;
}

void CHMPageViewController::openBrowserWithURL(const base::URL& url) { ui::Application::sharedApplication()->openURL(url); }

void CHMPageViewController::showImageInLightBoxWithPathPoint(const std::string& path, ui::Point point) {
  if (!document_) return;
  // A picture the book's vet has not passed yet shows once the verdict is in.
  if (const auto& gate = document_->readGate(); gate && !gate->isOpenForPath(path)) {
    std::weak_ptr<CHMPageViewController> weak = sharedAs<CHMPageViewController>();
    gate->whenSettled([weak, book = std::weak_ptr<CHMDocument>(document_), path, point] {
      auto self = weak.lock();
      if (self && self->document_ && self->document_ == book.lock()) self->showImageInLightBoxWithPathPoint(path, point);
    });
    return;
  }
  auto data = document_->dataWithObjectPath(path);
  if (!data) return;
  auto image = ui::Image::imageWithData(*data, ui::Screen::mainScreen()->scale());
  if (image) WPJImageViewController::presentLightBoxImageFromViewController(image, sharedAs<ui::ViewController>());
}
