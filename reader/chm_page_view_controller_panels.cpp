// The reading screen's panels and actions: the contents popover with its contents, notes and bookmarks
// tabs and the jumps they lead to, find in page and the whole-book search with the jump to a hit, the
// reading options, the more-actions sheet (gallery, home page, print) and the image gallery.
#include <algorithm>

#include "engine/chm_document.h"
#include "engine/chm_toc_item.h"
#include "platform/base/strings.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/image.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/print_interaction_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "platform/web/script_call.h"
#include "reader/chm_annotation_list_view_controller.h"
#include "reader/chm_bookmark_list_view_controller.h"
#include "reader/chm_localized_string.h"
#include "reader/chm_page_view_controller.h"
#include "reader/chm_reader_state.h"
#include "reader/chm_reading_options_controller.h"
#include "reader/chm_records.h"
#include "reader/chm_search_view_controller.h"
#include "reader/chm_toc_view_controller.h"
#include "reader/preferences.h"
#include "toolkit/ui/image_extensions.h"
#include "toolkit/ui/wpj_hud.h"
#include "toolkit/ui/wpj_image_collection_view_controller.h"
#include "toolkit/ui/wpj_image_view_controller.h"
#include "toolkit/web/web_view_extensions.h"

namespace {

// Pictures of this size or smaller (either side, in points) are decoration, not gallery pictures.
constexpr double kThumbnailSide = 70;
// Gap in points used for the gallery's section insets on all four sides and for both its item and
// line spacing.
constexpr double kGallerySpacing = 8;
// Preferred width of the reading options popover; showReadingOptions narrows it to the view's
// width when the view is narrower.
constexpr double kReadingOptionsWidth = 414;
// Fixed preferred height of the reading options popover, whatever the view's height.
constexpr double kReadingOptionsHeight = 360;

// Wraps a tab's root controller in a navigation stack and copies the root's tab bar item onto the
// stack, because the tab bar reads the item of the controller it holds, which is the stack, not
// the root.
std::shared_ptr<ui::NavigationController> inNavigationStack(const std::shared_ptr<ui::ViewController>& root) {
  auto stack = ui::NavigationController::initWithRootViewController(root);
  stack->setTabBarItem(root->tabBarItem());
  return stack;
}

}  // namespace

// Maps a sender to the place a popover or sheet points at. A bar button item is used as is, and
// each of the three segmented controls maps to the bar item that holds it. Anything else, null
// included, gives a rectangle at the origin covering the whole view.
CHMPageViewController::Anchor CHMPageViewController::anchorForSender(const std::shared_ptr<ui::ModelObject>& sender) {
  if (auto item = std::dynamic_pointer_cast<ui::BarButtonItem>(sender)) return item;
  if (sender && sender == pageNavSegControl_) return pageNavItem_;
  if (sender && sender == searchSegControl_) return searchItem_;
  if (sender && sender == backForwardSegControl_) return backForwardItem_;
  return ui::Rect{{0, 0}, view()->bounds().size};
}

// --- the contents popover

void CHMPageViewController::openTOC(const std::shared_ptr<ui::ModelObject>& sender) {
  // The contents tab is added only when the book has pages, so the tab bar holds two or three
  // tabs. The notes and bookmarks tabs are always added.
  if (!document_) return;
  auto self = sharedAs<CHMPageViewController>();
  std::weak_ptr<CHMPageViewController> weak = self;
  std::vector<std::shared_ptr<ui::ViewController>> tabs;
  if (numberOfPagesInWebPageViewController(*this) > 0) {
    auto contents = CHMTOCViewController::init();
    contents->setDidSelectTOCItemHandler(
        [weak](CHMTOCViewController&, ui::TableView&, const base::IndexPath&, const std::shared_ptr<CHMTOCItem>& item) {
          auto self = weak.lock();
          if (!self || !item) return;
          // A contents entry loads its page first and then dismisses the popover, without waiting
          // for the dismissal to finish.
          self->loadPageForTOCItem(*item);
          self->dismiss(true);
        });
    tabs.push_back(inNavigationStack(contents));
  }
  // A chosen highlight or bookmark is shown once the popover has gone.
  auto jumpAfterDismissal = [weak](CHMContentsViewController&, ui::TableView&, const base::IndexPath&,
                                   const std::shared_ptr<CHMManagedPagePosition>& position) {
    auto self = weak.lock();
    if (!self) return;
    // The jump runs in the dismissal's completion. The weak pointer is locked again there because
    // the controller may be gone by then.
    self->dismiss(true, [weak, position] {
      if (auto self = weak.lock()) self->jumpToPagePosition(position);
    });
  };
  auto notes = CHMAnnotationListViewController::init();
  notes->setDidSelectPagePositionHandler(jumpAfterDismissal);
  tabs.push_back(inNavigationStack(notes));
  auto bookmarks = CHMBookmarkListViewController::init();
  bookmarks->setDidSelectPagePositionHandler(jumpAfterDismissal);
  tabs.push_back(inNavigationStack(bookmarks));

  auto tabBar = ui::TabBarController::init();
  tabBar->setViewControllers(tabs);
  // The stored value is a tab position, not a tab identity. When the contents tab is absent,
  // stored 1 selects bookmarks rather than notes, and stored 2 falls back to 0 because only two
  // tabs exist.
  std::int64_t stored = CHMPreferences().lastSelectedContentTab();
  tabBar->setSelectedIndex(stored < 0 || stored >= static_cast<std::int64_t>(tabs.size()) ? 0 : static_cast<std::size_t>(stored));
  // The tab bar delegate is this controller, so every tab change is saved through
  // tabBarControllerDidSelectViewController.
  tabBar->setDelegate(std::static_pointer_cast<ui::TabBarControllerDelegate>(self));
  presentPopoverWithViewControllerFrom(tabBar, anchorForSender(sender));
}

void CHMPageViewController::tabBarControllerDidSelectViewController(ui::TabBarController& tabBar,
                                                                    ui::ViewController& controller) {
  // The selected controller is matched by address against the tab bar's own list. A controller
  // that is not in the list stores nothing.
  const auto& tabs = tabBar.viewControllers();
  auto it = std::find_if(tabs.begin(), tabs.end(), [&](const auto& tab) { return tab.get() == &controller; });
  if (it != tabs.end()) CHMPreferences().setLastSelectedContentTab(it - tabs.begin());
}

void CHMPageViewController::jumpToPagePosition(const std::shared_ptr<CHMManagedPagePosition>& position) {
  if (!document_ || !chmWebView_ || !position) return;
  // The URL is standardized before it is compared with the current page, so different spellings of
  // the same path count as one page.
  auto url = CHMReaderState::pageURLForPagePosition(*document_, *position);
  if (!url) return;
  base::URL page = url->URLByStandardizingPath();
  auto annotation = std::dynamic_pointer_cast<CHMAnnotation>(position);
  auto bookmark = std::dynamic_pointer_cast<CHMBookmark>(position);
  // On the current page nothing is reloaded. A highlight is scrolled into view by a page script
  // given its id, or an empty string when it has none, and a bookmark is bounced.
  if (isCurrentPage(page)) {
    if (annotation) {
      chmWebView_->evaluateJavaScript(
          web::scriptCall("WPJWebViewAnnotator.scrollAnnotationIntoVisible", {annotation->id().value_or("")}));
    } else if (bookmark) {
      bounceBookmark(bookmark);
    }
    return;
  }
  // The target is remembered on the controller instead of being shown now, because the page that
  // holds it is not loaded yet.
  if (annotation) annotationToScrollIntoVisible_ = annotation;
  if (bookmark) bookmarkToScrollIntoVisible_ = bookmark;
  // A page index of -1 means the position has no place in the page sequence, so the page is loaded
  // by URL behind an activity indicator instead of by index.
  if (position->pageIndex() == -1) loadRequestActivityIndicatorTitle(page, CHMLocalizedString("Loading..."));
  else loadPageAtIndex(position->pageIndex());
}

// --- find in page and the whole-book search

void CHMPageViewController::search(const std::shared_ptr<ui::ModelObject>& sender) {
  // An open find navigator is closed and its text cleared first, so each press starts from a fresh
  // state.
  if (!document_ || !chmWebView_) return;
  auto find = chmWebView_->findInteraction();
  if (find && find->isFindNavigatorVisible()) {
    find->dismissFindNavigator();
    find->setSearchText("");
  }
  auto control = std::dynamic_pointer_cast<ui::SegmentedControl>(sender);
  // Only segment 0 of a segmented control opens find in page. Every other sender, including a bar
  // button, segment 1 or null, opens the whole-book search panel.
  if (control && control->selectedSegmentIndex() == 0) {
    if (find) find->presentFindNavigatorShowingReplace(false);
    return;
  }
  std::weak_ptr<CHMPageViewController> weak = sharedAs<CHMPageViewController>();
  auto panel = CHMSearchViewController::init();
  panel->setDidSelectSearchResultHandler([weak](CHMSearchViewController&, ui::TableView&, const base::IndexPath& indexPath,
                                                const std::shared_ptr<CHMTOCItem>& item, const CHMSearchResult& result) {
    auto self = weak.lock();
    if (!self) return;
    std::string term = result.term;
    // Table rows count from zero, while hit numbers count from one. Row 0 becomes hit 1, row 4
    // becomes hit 5.
    auto number = static_cast<std::int64_t>(indexPath.row()) + 1;
    self->dismiss(true, [weak, item, term, number] {
      auto self = weak.lock();
      if (!self || !self->document_ || !item) return;
      // A hit on the current page is jumped to in place. Otherwise the term and hit number are
      // stored and the hit's page is loaded.
      if (self->isCurrentPage(self->document_->protocolURLForTOCItem(*item))) {
        self->showSearchTextJumpToIndex(term, number);
        return;
      }
      self->searchTermToScrollIntoVisible_ = term;
      self->searchTermIndexToScrollIntoVisible_ = number;
      self->loadPageForTOCItem(*item);
    });
  });
  presentPopoverWithViewControllerFrom(ui::NavigationController::initWithRootViewController(panel), anchorForSender(sender));
}

// The book's search numbers a hit among the matches in the page's text without script and style,
// hidden text included; the find navigator moves among the matches the page renders. A page script
// counts the rendered matches before the hit, and the navigator moves that many times from the first.
void CHMPageViewController::showSearchTextJumpToIndex(const std::string& text, std::int64_t index) {
  auto find = chmWebView_ ? chmWebView_->findInteraction() : nullptr;
  if (!find) return;
  // The text is cleared before it is set, so setting the same text again still registers as a
  // change to the search text.
  find->setSearchText("");
  find->setSearchText(text);
  find->presentFindNavigatorShowingReplace(false);
  // Hit 1, or anything lower, is the first match, which the navigator already shows, so no moves
  // are needed.
  if (index < 2) return;
  std::weak_ptr<web::WebView> weakView = chmWebView_;
  std::weak_ptr<ui::FindInteraction> weakFind = find;
  // Posted to the main run loop so the script and the moves run only after the current pass, in
  // which the navigator has just been presented.
  dispatch::RunLoop::main().post([weakView, weakFind, text, index] {
    auto view = weakView.lock();
    if (!view) return;
    view->evaluateJavaScript(
        web::scriptCall("TomeletSearch.renderedMatchesBeforeOccurrence", {text, index}),
        [weakFind, text, index](std::optional<base::Value> answer) {
          std::int64_t moves = index - 1;  // the page's text and its rendering agree, unless the page says
          // Only a non-negative integer answer replaces the default. For example, hit 4 with an
          // answer of 2 makes two moves; with no usable answer it makes three.
          if (answer && answer->integer() && *answer->integer() >= 0) moves = *answer->integer();
          // Each move waits for the one before; a text searched meanwhile ends the moves.
          auto move = std::make_shared<std::function<void(std::int64_t)>>();
          *move = [weakFind, text, weakMove = std::weak_ptr<std::function<void(std::int64_t)>>(move)](std::int64_t left) {
            auto find = weakFind.lock();
            auto next = weakMove.lock();
            // The moves stop when none are left, when the find interaction is gone, or when the
            // search text no longer matches. That last case happens when another text was searched
            // meanwhile.
            if (!find || !next || left <= 0 || find->searchText() != text) return;
            find->findNext([next, left](bool) { (*next)(left - 1); });
          };
          (*move)(moves);
        });
  });
}

// --- reading options

void CHMPageViewController::showReadingOptions(const std::shared_ptr<ui::ModelObject>& sender) {
  auto stack = ui::NavigationController::initWithRootViewController(CHMReadingOptionsController::init());
  // With a view 375 points wide, the popover is 375 by 360; with a view 800 points wide, it is 414
  // by 360.
  stack->setPreferredContentSize({std::min(view()->bounds().size.width, kReadingOptionsWidth), kReadingOptionsHeight});
  stack->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
  // This controller becomes the popover's delegate so that
  // adaptivePresentationStyleForPresentationController is asked. That keeps the options a popover
  // in compact layouts.
  stack->popoverPresentationController()->setDelegate(
      std::static_pointer_cast<ui::PresentationControllerDelegate>(sharedAs<CHMPageViewController>()));
  stack->popoverPresentationController()->setPermittedArrowDirections(ui::PopoverArrowDirectionAny);
  presentPopoverWithViewControllerFrom(stack, anchorForSender(sender));
}

std::optional<ui::ModalPresentationStyle> CHMPageViewController::adaptivePresentationStyleForPresentationController(
    ui::PresentationController&, const ui::TraitCollection&) {
  // Returning None asks for no adaptation, so the popover is never turned into a full-screen
  // sheet.
  return ui::ModalPresentationStyle::None;
}

// --- more actions

void CHMPageViewController::showMoreActions(const std::shared_ptr<ui::ModelObject>& sender) {
  if (!document_) return;
  std::weak_ptr<CHMPageViewController> weak = sharedAs<CHMPageViewController>();
  // The sheet always offers Gallery and Cancel. Home Page appears only when the book has a home
  // path, and Print only when printing is available.
  auto sheet = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::ActionSheet, "", "");
  // The sender is captured so the gallery and print dialogs point at the same place the sheet did.
  sheet->addActionWithTitleBlock(CHMLocalizedString("Gallery"), [weak, sender](const auto&, const auto&) {
    if (auto self = weak.lock()) self->gallery(sender);
  });
  if (document_->homePath()) {
    sheet->addActionWithTitleBlock(CHMLocalizedString("Go to Home Page"), [weak](const auto&, const auto&) {
      if (auto self = weak.lock()) self->goHome();
    });
  }
  if (ui::PrintInteractionController::isPrintingAvailable()) {
    sheet->addActionWithTitleBlock(CHMLocalizedString("Print"), [weak, sender](const auto&, const auto&) {
      if (auto self = weak.lock()) self->print(sender);
    });
  }
  sheet->addCancelActionWithTitleBlock(CHMLocalizedString("Cancel"), nullptr);
  presentActionSheetWith(sheet, anchorForSender(sender));
}

void CHMPageViewController::goHome() {
  std::weak_ptr<CHMPageViewController> weak = sharedAs<CHMPageViewController>();
  auto alert = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::Alert, "",
                                                             CHMLocalizedString("Go back to the home page of this book?"));
  alert->addActionWithTitleBlock(CHMLocalizedString("OK"), [weak](const auto&, const auto&) {
    auto self = weak.lock();
    if (!self || !self->document_) return;
    // The home path is read again when OK is tapped, and nothing happens if the book has none by
    // then.
    auto home = self->document_->homePath();
    if (!home) return;
    base::URL url = self->document_->protocolURLForPath(*home);
    self->loadRequestActivityIndicatorTitleSubtitle(url, CHMLocalizedString("Home Page"),
                                                    base::uppercased(CHMLocalizedString("Go Back To")));
    const auto& spine = self->document_->spine();
    // The default iterator is never compared, because the next line tests for a spine before using
    // it.
    auto at = spine ? std::find(spine->begin(), spine->end(), *home) : std::vector<std::string>::const_iterator{};
    // The page index follows the home page's place in the spine, or is -1 when there is no spine
    // or the home page is not in it. For example, a spine of a, b, home gives 2.
    self->setCurrentPageIndex(spine && at != spine->end() ? at - spine->begin() : -1);
  });
  alert->addCancelActionWithTitleBlock(CHMLocalizedString("Cancel"), nullptr);
  alert->showAlertFromViewController(sharedAs<ui::ViewController>());
}

void CHMPageViewController::print(const std::shared_ptr<ui::ModelObject>& sender) {
  if (!chmWebView_) return;
  auto printer = ui::PrintInteractionController::sharedPrintController();
  // The printout is made from the web view as it is shown, not from the book's source page.
  printer->setPrintFormatter(std::make_shared<ui::ViewPrintFormatter>(chmWebView_));
  std::weak_ptr<CHMPageViewController> weak = sharedAs<CHMPageViewController>();
  auto finished = [weak](ui::PrintInteractionController&, bool completed, const std::optional<base::Error>& error) {
    auto self = weak.lock();
    // An alert appears only when printing did not complete and an error was given. A finished job,
    // or a cancel with no error, shows nothing.
    if (!self || completed || !error) return;  // a cancelled print says nothing
    WPJAlertController::showAlertWithTitleMessageCancelTitleInViewController(
        CHMLocalizedString("Fail to Print"), error->localizedDescription(), CHMLocalizedString("Dismiss"),
        self->sharedAs<ui::ViewController>());
  };
  Anchor anchor = anchorForSender(sender);
  // A bar button anchor presents the print dialog from that item. Any other anchor is a rectangle
  // in this controller's view.
  if (const auto* item = std::get_if<std::shared_ptr<ui::BarButtonItem>>(&anchor)) {
    printer->presentFromBarButtonItem(*item, true, finished);
  } else {
    printer->presentFromRectInView(std::get<ui::Rect>(anchor), view(), true, finished);
  }
}

// --- the gallery

const std::shared_ptr<dispatch::OperationQueue>& CHMPageViewController::galleryQueue() {
  // The queue is created on first use and then reused for every later gallery.
  if (!galleryQueue_) galleryQueue_ = dispatch::OperationQueue::create("CHMGalleryQueue");
  return galleryQueue_;
}

void CHMPageViewController::gallery(const std::shared_ptr<ui::ModelObject>& sender) {
  if (!document_ || !chmWebView_) return;
  // The HUD is shown only when the view is in a window. It is dismissed in the main-thread block
  // below whether or not the controller still exists.
  if (auto window = view()->window()) WPJHud::sharedHud().showAboveWindow(window);
  std::vector<std::string> paths;
  // Entries in the page's image path list that are not strings are skipped.
  if (auto answer = wpj_webImagePaths(*chmWebView_); answer && answer->array()) {
    for (const auto& path : *answer->array())
      if (path.string()) paths.push_back(*path.string());
  }
  // Kept here, not on the queue: interface objects stay on the main thread. The HUD keeps a second
  // gallery from starting meanwhile.
  galleryAnchor_ = anchorForSender(sender);
  std::weak_ptr<CHMPageViewController> weak = sharedAs<CHMPageViewController>();
  // The screen scale is read here on the main thread and passed into the background block.
  double scale = ui::Screen::mainScreen()->scale();
  galleryQueue()->addOperationWithBlock([weak, book = document_, paths = std::move(paths), scale]() mutable {
    std::vector<std::string> kept;
    std::vector<std::shared_ptr<ui::Image>> thumbnails;
    for (const auto& path : paths) {
      auto data = book->dataWithObjectPath(path);
      // Decoded within the interface's pixel limits: a book's picture may claim any size.
      auto image = data ? ui::Image::imageWithData(*data, scale) : nullptr;
      // A picture is skipped when either side is at most 70 points. For example, 100 by 50 is
      // skipped because its height is 50.
      if (!image || image->size().width <= kThumbnailSide || image->size().height <= kThumbnailSide) continue;
      auto thumbnail = imageToFitAspectFillSize(*image, {kThumbnailSide, kThumbnailSide});
      if (!thumbnail) continue;
      // Paths and thumbnails are added together, so thumbnail i always belongs to path i. The
      // image viewer relies on this when it opens by row.
      kept.push_back(path);
      thumbnails.push_back(std::move(thumbnail));
    }
    // The book is let go on the main thread, where it may be the last hold on it.
    dispatch::RunLoop::main().post([weak, book = std::move(book), kept = std::move(kept), thumbnails = std::move(thumbnails)]() mutable {
      auto self = weak.lock();
      WPJHud::sharedHud().dismiss();
      if (!self) return;
      // The gallery's paths are replaced only now, on the main thread, because the image viewer's
      // data source methods read them.
      self->collectionViewImagePaths_ = std::move(kept);
      self->showGalleryWithThumbnails(std::move(thumbnails), self->galleryAnchor_);
    });
  });
}

void CHMPageViewController::showGalleryWithThumbnails(std::vector<std::shared_ptr<ui::Image>> thumbnails,
                                                      const Anchor& anchor) {
  // An empty result, whether the page had no pictures or all were too small or failed to decode,
  // gives an alert instead of a gallery.
  if (thumbnails.empty()) {
    WPJAlertController::showAlertWithTitleMessageCancelTitleInViewController(
        CHMLocalizedString("Fail to gather images"), "", CHMLocalizedString("Dismiss"), sharedAs<ui::ViewController>());
    return;
  }
  using Value = ui::CollectionViewFlowLayout::Value;
  // Layout attributes are given as flow layout property names with their values. Each cell is a
  // 70-point square with 8 points of spacing all round.
  auto gallery = WPJImageCollectionViewController::initWithImagesLayoutAttributes(
      std::move(thumbnails), {{"itemSize", Value(ui::Size{kThumbnailSide, kThumbnailSide})},
                              {"sectionInset", Value(ui::EdgeInsets{kGallerySpacing, kGallerySpacing, kGallerySpacing, kGallerySpacing})},
                              {"minimumInteritemSpacing", Value(kGallerySpacing)},
                              {"minimumLineSpacing", Value(kGallerySpacing)}});
  auto self = sharedAs<CHMPageViewController>();
  gallery->setDataSource(std::static_pointer_cast<WPJImageViewControllerDataSource>(self));
  gallery->setTitle(CHMLocalizedString("Gallery"));
  std::weak_ptr<CHMPageViewController> weak = self;
  // A selected cell opens the full-size viewer at the same row, presented over the gallery itself
  // rather than over the page.
  gallery->setDidSelectItemHandler([weak](WPJImageCollectionViewController& shown, const base::IndexPath& indexPath) {
    auto self = weak.lock();
    if (!self) return;
    auto viewer = WPJImageViewController::initWithDataSource(std::static_pointer_cast<WPJImageViewControllerDataSource>(self));
    viewer->setCurrentImageIndex(indexPath.row());
    auto stack = ui::NavigationController::initWithRootViewController(viewer);
    stack->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    shown.present(stack, true);
  });
  presentPopoverWithViewControllerFrom(ui::NavigationController::initWithRootViewController(gallery), anchor);
}

// The count of kept paths, which equals the number of thumbnails the gallery shows.
std::int64_t CHMPageViewController::numberOfImagesInImageViewController(WPJImageViewController*) {
  return static_cast<std::int64_t>(collectionViewImagePaths_.size());
}

std::shared_ptr<ui::Image> CHMPageViewController::imageViewControllerImageForIndex(WPJImageViewController*,
                                                                                  std::uint64_t index) {
  if (!document_ || index >= collectionViewImagePaths_.size()) return nullptr;
  // The full picture is read and decoded again from the book on each request, on the calling
  // thread. An index past the end, or a missing book, gives null.
  auto data = document_->dataWithObjectPath(collectionViewImagePaths_[index]);
  return data ? ui::Image::imageWithData(*data, ui::Screen::mainScreen()->scale()) : nullptr;
}

std::optional<std::string> CHMPageViewController::imageViewControllerTitleForImageAtIndex(WPJImageViewController*,
                                                                                         std::uint64_t index) {
  // The index counts from zero: index 2 of 10 paths reads "3 / 10".
  return std::to_string(index + 1) + " / " + std::to_string(collectionViewImagePaths_.size());
}
