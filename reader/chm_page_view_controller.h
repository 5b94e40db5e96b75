#pragma once
// The reading screen: one open book shown page by page in the page web view, through the app's
// scheme and with the reader's style. It is its own paged controller's data source and delegate: it
// tells how many pages the book's spine has, each page's address and title, and decides for every
// navigation whether it loads, opens a picture, carries a call from the page script or leaves the
// program for the browser. Around the page: the bars and their controls, chapter turning, the
// colours of light and dark appearance, the live restyle when preferences change, and the reading
// position saved when the book is left and restored once when it is opened again.
//
// The class is written in one file per concern: opening and loading (chm_page_view_controller.cpp),
// navigation and the reading position (..._navigation.cpp), highlights and bookmarks on the page
// (..._highlights.cpp, the look-up sheet in ..._look_up.cpp), edit menus (..._edit_menus.cpp) and
// panels (..._panels.cpp). Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/scoped_observations.h"
#include "platform/dispatch/operation.h"
#include "platform/store/fetched_results_controller.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/menu.h"
#include "platform/ui/model_object.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "reader/chm_vertical_size_class_segmented_control.h"
#include "reader/chm_web_view.h"
#include "toolkit/table/wpj_placeholder_view_controller.h"
#include "toolkit/ui/wpj_alert_controller.h"
#include "toolkit/ui/wpj_image_viewer_data_source.h"
#include "toolkit/ui/wpj_navigation_item_title_view.h"
#include "toolkit/web/wpj_web_page_view_controller.h"

class CHMAnnotation;
class CHMBookmark;
class CHMDocument;
class CHMManagedPagePosition;
class CHMMenuManager;
class CHMTOCItem;
class WPJDOMTextRange;

// A margin mark beside the page: a button that holds the highlight or bookmark it stands for.
class CHMMarginMark : public ui::Button {
 public:
  static std::shared_ptr<CHMMarginMark> initWithRecord(std::shared_ptr<CHMManagedPagePosition> record);
  const std::shared_ptr<CHMManagedPagePosition>& record() const { return record_; }
  void setRecord(std::shared_ptr<CHMManagedPagePosition> record) { record_ = std::move(record); }

 private:
  std::shared_ptr<CHMManagedPagePosition> record_;
};

class CHMPageViewController : public WPJWebPageViewController,
                              public WPJWebPageViewControllerDataSource,
                              public WPJWebPageViewControllerDelegate,
                              public CHMWebViewController,
                              public store::FetchedResultsControllerDelegate,
                              public ui::TabBarControllerDelegate,
                              public ui::PresentationControllerDelegate,
                              public WPJImageViewControllerDataSource {
 public:
  // Where a popover or an action sheet points: a bar item, or a rectangle of the root view.
  using Anchor = std::variant<std::shared_ptr<ui::BarButtonItem>, ui::Rect>;
  // A placeholder's (title, description).
  using Tips = std::pair<std::string, std::string>;

  // Link targets with these extensions (compared lower-cased) open the light box instead of a page.
  static const std::vector<std::string>& imageExtensions();

  // The screen, with its observers registered, the desktop kept from idling and its view loaded; the
  // scene passes no document.
  static std::shared_ptr<CHMPageViewController> initWithCHMDocument(std::shared_ptr<CHMDocument> document);
  CHMPageViewController();
  ~CHMPageViewController() override;
  std::string className() const override { return "CHMPageViewController"; }

  // --- opening and loading

  std::shared_ptr<CHMDocument> document() const override { return document_; }
  // Saves the reading place of the book being left, then opens this one (none: the empty state).
  void setDocument(std::shared_ptr<CHMDocument> document);
  // A book with this title is being made ready to open: its loading display at once, in place of the
  // page shown (or the placeholder), until setDocument gives the book and its page has loaded.
  void showLoadingDocumentWithTitle(const std::string& title);
  // The user style for the open book in the screen's appearance.
  std::string extraCSS();
  // Unpacks an MHT page first, with its own waiting display; any other request goes straight on.
  void loadRequestActivityIndicatorTitleSubtitle(const base::URL& request, const std::string& title,
                                                 const std::string& subtitle) override;
  // The placeholder over the screen with the texts (none: its picture only).
  void showTips(const std::optional<Tips>& tips);
  void showPageFailToLoad();
  void setEmptyDocument();
  void presentPopoverWithViewControllerFrom(const std::shared_ptr<ui::ViewController>& controller, const Anchor& anchor);
  void presentActionSheetWith(const std::shared_ptr<WPJAlertController>& sheet, const Anchor& anchor);
  // The desktop's browser on the address.
  void openBrowserWithURL(const base::URL& url);
  // The light box on a picture of the book; nothing when the object is missing or no picture.
  void showImageInLightBoxWithPathPoint(const std::string& path, ui::Point point);

  // The highlight the highlight menu, colour picker, note editor and share sheet act on.
  const std::shared_ptr<CHMAnnotation>& selectedAnnotation() const { return selectedAnnotation_; }
  void setSelectedAnnotation(std::shared_ptr<CHMAnnotation> annotation) { selectedAnnotation_ = std::move(annotation); }
  // Set by the lists and the search panel before they load a page: what to show once it has loaded.
  const std::shared_ptr<CHMAnnotation>& annotationToScrollIntoVisible() const { return annotationToScrollIntoVisible_; }
  void setAnnotationToScrollIntoVisible(std::shared_ptr<CHMAnnotation> a) { annotationToScrollIntoVisible_ = std::move(a); }
  const std::shared_ptr<CHMBookmark>& bookmarkToScrollIntoVisible() const { return bookmarkToScrollIntoVisible_; }
  void setBookmarkToScrollIntoVisible(std::shared_ptr<CHMBookmark> b) { bookmarkToScrollIntoVisible_ = std::move(b); }
  const std::optional<std::string>& searchTermToScrollIntoVisible() const { return searchTermToScrollIntoVisible_; }
  void setSearchTermToScrollIntoVisible(std::optional<std::string> term) { searchTermToScrollIntoVisible_ = std::move(term); }
  std::int64_t searchTermIndexToScrollIntoVisible() const { return searchTermIndexToScrollIntoVisible_; }
  void setSearchTermIndexToScrollIntoVisible(std::int64_t index) { searchTermIndexToScrollIntoVisible_ = index; }
  // The sheet presented last.
  const std::shared_ptr<WPJAlertController>& actionSheet() const { return actionSheet_; }

  const std::shared_ptr<CHMWebView>& chmWebView() const { return chmWebView_; }
  const std::shared_ptr<WPJNavigationItemTitleView>& titleView() const { return titleView_; }
  // Made on first use.
  const std::shared_ptr<WPJPlaceholderViewController>& placeholder();
  const std::shared_ptr<ui::View>& statusBarBackgroundView() const { return statusBarBgView_; }

  // WPJWebPageViewControllerDataSource
  bool isRtlMode(WPJWebPageViewController&) override;
  std::int64_t numberOfPagesInWebPageViewController(WPJWebPageViewController&) override;
  std::optional<base::URL> webPageViewControllerURLRequestForIndex(WPJWebPageViewController&, std::int64_t index) override;
  std::optional<std::string> webViewPageControllerTitleForIndex(WPJWebPageViewController&, std::int64_t index) override;
  std::optional<std::string> backwardSubtitleForWebPageViewController(WPJWebPageViewController&) override;
  std::optional<std::string> forwardSubtitleForWebPageViewController(WPJWebPageViewController&) override;

  // WPJWebPageViewControllerDelegate
  std::optional<bool> webPageViewControllerShouldStartLoadWithNavigationAction(WPJWebPageViewController&,
                                                                              const web::NavigationAction& action) override;
  void webPageViewControllerDidStartLoad(WPJWebPageViewController&) override;
  void webPageViewControllerDidFinishLoad(WPJWebPageViewController&) override;
  void webPageViewControllerDidFailLoadWithError(WPJWebPageViewController&, const base::Error& error) override;

  // --- navigation, bars, appearance and the reading position

  // Builds the controls when missing; the toolbar items for the horizontal size class.
  std::vector<std::shared_ptr<ui::BarButtonItem>> makeToolbarItems();
  void updateBarButtonItemsStates(bool enabled);
  void tocNavControlAction(const std::shared_ptr<ui::ModelObject>& sender);
  void backForwardControlAction(const std::shared_ptr<ui::ModelObject>& sender);
  // A chapter that is an MHT page not yet unpacked goes through its unpacking.
  void loadNextPage() override;
  void loadPreviousPage() override;
  // The page of a contents entry or a search hit.
  void loadPageForTOCItem(const CHMTOCItem& item);
  // The page's place in the spine: by its path, else by its path and fragment; -1 when absent.
  std::int64_t spineIndexForURL(const base::URL& url);
  // Whether the URL shows the shown page (fragments aside).
  bool isCurrentPage(const base::URL& url) const;
  // The contents title of the shown page, else the page's own title.
  std::optional<std::string> pageTitle();
  void updateAppearance();
  void updateStatusBarBgFrame();
  // Rebuilds the user style and gives it to the engine and to the shown page, without a reload.
  void updateDocumentCSS();
  void updateViewPort();
  void saveLastReadPosition();
  void restoreLastReadPosition();

  const std::shared_ptr<CHMVerticalSizeClassSegmentedControl>& searchControl() const { return searchSegControl_; }
  const std::shared_ptr<CHMVerticalSizeClassSegmentedControl>& backForwardControl() const { return backForwardSegControl_; }
  const std::shared_ptr<CHMVerticalSizeClassSegmentedControl>& pageNavControl() const { return pageNavSegControl_; }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void traitCollectionDidChange(const std::optional<ui::TraitCollection>& previous) override;

  // --- highlights and bookmarks on the page

  // The tag of highlights in the page.
  static constexpr const char* kAnnotationTag = "wpjannotation";
  // The shown page's records of the class's entity, oldest first, with the screen as delegate; none
  // without a book record or a page.
  std::shared_ptr<store::FetchedResultsController> FRCWithClass(const std::string& entityName);
  const std::shared_ptr<store::FetchedResultsController>& annotationsFRC() const { return annotationsFRC_; }
  const std::shared_ptr<store::FetchedResultsController>& bookmarksFRC() const { return bookmarksFRC_; }
  // Draws the page's stored highlights in one call (and scrolls to the given one), then their note marks.
  void loadAnnotationsAndScrollVisibleToAnnotation(const std::shared_ptr<CHMAnnotation>& annotation);
  void loadBookmarksAndScrollVisibleToBookmark(const std::shared_ptr<CHMBookmark>& bookmark);
  // Highlights (or bookmarks) the page's selection; true when a record was stored.
  bool annotateSelection();
  bool bookmarkSelection();
  // The selected highlight fetched again by id from the current main context (a restore replaces
  // it); none, and no selection, when it is gone.
  std::shared_ptr<CHMAnnotation> currentSelectedAnnotation();
  // Act on the selected highlight as the store has it now; nothing when it is gone.
  void updateAnnotationType(std::int64_t type);
  void deleteAnnotation(const std::shared_ptr<CHMAnnotation>& annotation);
  void takeNote(const std::shared_ptr<ui::ModelObject>& sender);
  // The share sheet of a highlight or of a range.
  using Shared = std::variant<std::shared_ptr<CHMAnnotation>, std::shared_ptr<WPJDOMTextRange>>;
  void shareObject(const Shared& object);
  // The look-up action: a sheet of find in page, whole-book search, web search and encyclopedia for
  // the range's text (none: the selection's).
  std::shared_ptr<ui::Action> searchActionWithDOMTextRange(std::shared_ptr<WPJDOMTextRange> range);
  std::shared_ptr<WPJDOMTextRange> domTextRangeWithCurrentSelection();
  // Where the range lies; none when the page cannot find it.
  std::optional<ui::Rect> rectInScrollViewForDOMTextRange(const WPJDOMTextRange& range);
  std::optional<ui::Rect> rectInRootViewForDOMTextRange(const WPJDOMTextRange& range);
  void showMarginNoteMarkForAnnotation(const std::shared_ptr<CHMAnnotation>& annotation);
  void showMarginNoteMarks();
  void showMarginBookmarkMark(const std::shared_ptr<CHMBookmark>& bookmark);
  void showMarginBookmarkMarks();
  void addViewBehindBrowserView(const std::shared_ptr<ui::View>& view);
  void bounceBookmark(const std::shared_ptr<CHMBookmark>& bookmark);
  void handleAnnotationNoteAtMargin(const std::shared_ptr<ui::ModelObject>& mark);
  void hanleBookmarkAtMargin(const std::shared_ptr<ui::ModelObject>& mark);
  // The text without white space at both ends, cut to 40 UTF-16 units and "…" when longer.
  static std::string titleTrimmedFromString(const std::string& text);
  // The margin marks of the shown page by record id.
  const std::map<std::string, std::shared_ptr<CHMMarginMark>>& annotationNoteMarks() const { return annotationNoteMarks_; }
  const std::map<std::string, std::shared_ptr<CHMMarginMark>>& bookmarkMarks() const { return bookmarkMarks_; }
  // The address of the web search and of the encyclopedia article for a text.
  static base::URL webSearchURLForText(const std::string& text);
  static base::URL encyclopediaURLForText(const std::string& text);
  // The user's language for look-ups: the first preferred language's code ("en" when there is none).
  static std::string lookUpLanguageCode();

  // FetchedResultsControllerDelegate: the page follows the store.
  void controllerDidChangeObject(store::FetchedResultsController& controller, const store::ManagedObjectPtr& object,
                                 std::optional<base::IndexPath> indexPath, store::FetchedResultsChangeType type,
                                 std::optional<base::IndexPath> newIndexPath) override;

  // --- edit menus

  const std::shared_ptr<CHMMenuManager>& menuManager() const { return menuManager_; }
  // The colour picker on selectedAnnotation.
  void showColorPickerMenuForCurrentAnnotation();
  bool isDark() const;

  // --- the panels' and the toolbar's actions
  // Each anchors what it shows to the tapped bar item (a control in the bars stands for its item).

  // The contents, notes and bookmarks tabs in a popover (no contents tab for an empty spine).
  void openTOC(const std::shared_ptr<ui::ModelObject>& sender);
  // Segment 0 of the search control: find in page; any other segment, or another sender: the
  // whole-book search panel.
  void search(const std::shared_ptr<ui::ModelObject>& sender);
  void showReadingOptions(const std::shared_ptr<ui::ModelObject>& sender);
  // Gallery, Go to Home Page (with a home page), Print and Cancel.
  void showMoreActions(const std::shared_ptr<ui::ModelObject>& sender);
  // The page's pictures larger than a thumbnail, gathered on the gallery queue behind the HUD.
  void gallery(const std::shared_ptr<ui::ModelObject>& sender);
  // Asks, then loads the book's home page.
  void goHome();
  void print(const std::shared_ptr<ui::ModelObject>& sender);
  // A highlight or bookmark from the lists: shown on the page when it is the shown page, else its
  // page loads and the load shows it.
  void jumpToPagePosition(const std::shared_ptr<CHMManagedPagePosition>& position);
  // The object paths of the last gallery's pictures, in page order.
  const std::vector<std::string>& collectionViewImagePaths() const { return collectionViewImagePaths_; }
  // Made on first use.
  const std::shared_ptr<dispatch::OperationQueue>& galleryQueue();

  // ui::TabBarControllerDelegate: the chosen tab of the contents popover is kept for the next one.
  void tabBarControllerDidSelectViewController(ui::TabBarController& tabBar, ui::ViewController& controller) override;
  // ui::PresentationControllerDelegate: the reading options stay a popover in a compact width.
  std::optional<ui::ModalPresentationStyle> adaptivePresentationStyleForPresentationController(
      ui::PresentationController&, const ui::TraitCollection&) override;
  // WPJImageViewControllerDataSource: the gallery's pictures.
  std::int64_t numberOfImagesInImageViewController(WPJImageViewController* viewer) override;
  std::shared_ptr<ui::Image> imageViewControllerImageForIndex(WPJImageViewController* viewer, std::uint64_t index) override;
  std::optional<std::string> imageViewControllerTitleForImageAtIndex(WPJImageViewController* viewer,
                                                                     std::uint64_t index) override;
  // The highlight menu on selectedAnnotation.
  void showMenuForCurrentAnnotation();

 private:
  // Opening.
  void openDocument();
  void installWebView();
  // A book is read with the keys: its page takes the keyboard when the book opens and when the
  // screen appears.
  void givePageTheKeyboard();
  // The start page: a request to load, or (none) the page at currentPageIndex.
  void chooseStartPage();
  void loadStartPage();
  bool needsMHTUnpacking(const std::string& path);
  void handleScriptCall(const base::URL& url);
  // The navigation bar and the toolbar of the screen's navigation stack; its bars hide on swipe
  // exactly while a book is open.
  void setBarsHidden(bool hidden, bool animated);
  void showNavigationBar();
  // The bars of the screen's navigation stack, and of the stack that holds it, in these colours.
  void applyBarColors(const ui::Color& background, const std::optional<ui::Color>& tint);

  // Navigation.
  void handleNotifications();
  void preferencesDidChange(const base::Notification& notification);
  void encodingDidChange(const base::Notification& notification);
  void buildSearchControl();
  bool turnToChapterNeedingUnpacking(std::int64_t index);

  // Highlights and bookmarks on the page.
  void contentSizeDidChange();
  void removeMarginMarks();
  void showAnnotationsOfShownPage();
  void showBookmarkMarksOfShownPage();
  // Draw calls for the highlights; one whose range is not the page script's (its character range is
  // no JSON) is left out.
  std::optional<base::Value> charRangeInfo(const CHMAnnotation& annotation);
  std::string annotateCharRangesCall(const CHMAnnotation& annotation);
  void placeNoteMark(const std::shared_ptr<CHMAnnotation>& annotation, const std::optional<ui::Rect>& rect);
  void placeBookmarkMark(const std::shared_ptr<CHMBookmark>& bookmark, const std::optional<ui::Rect>& rect);
  // The rectangles of the ranges in one page call, in order.
  std::vector<std::optional<ui::Rect>> rectsInScrollViewForDOMTextRanges(const std::vector<std::shared_ptr<WPJDOMTextRange>>& ranges);
  void removeMark(std::map<std::string, std::shared_ptr<CHMMarginMark>>& marks, const store::ManagedObjectPtr& record);
  // The ascender of the reader's body font at the text size: where a line's text sits on its line.
  double bodyFontAscender();
  void presentLookUpSheet(const std::shared_ptr<WPJDOMTextRange>& range);
  // The alert of a highlight or bookmark that could not be made; false.
  bool failWithAlert(const std::string& title);
  // The look-up sheet's "Search Whole Document": the whole-book search panel on the text.
  void searchWholeDocumentForText(const std::string& text);
  // Edit menus.
  void makeMenuManager();
  // Panels: find a search term in the shown page and make its index-th (1-based) hit of the book's
  // search the current match.
  void showSearchTextJumpToIndex(const std::string& text, std::int64_t index);
  Anchor anchorForSender(const std::shared_ptr<ui::ModelObject>& sender);
  void showGalleryWithThumbnails(std::vector<std::shared_ptr<ui::Image>> thumbnails, const Anchor& anchor);

  std::shared_ptr<CHMDocument> document_;
  std::shared_ptr<CHMWebView> chmWebView_;
  std::shared_ptr<CHMAnnotation> selectedAnnotation_;
  std::shared_ptr<CHMAnnotation> annotationToScrollIntoVisible_;
  std::shared_ptr<CHMBookmark> bookmarkToScrollIntoVisible_;
  std::optional<std::string> searchTermToScrollIntoVisible_;
  std::int64_t searchTermIndexToScrollIntoVisible_ = 0;
  std::shared_ptr<WPJAlertController> actionSheet_;
  std::shared_ptr<store::FetchedResultsController> annotationsFRC_, bookmarksFRC_;
  std::map<std::string, std::shared_ptr<CHMMarginMark>> annotationNoteMarks_, bookmarkMarks_;
  std::shared_ptr<CHMMenuManager> menuManager_;

  std::shared_ptr<CHMVerticalSizeClassSegmentedControl> backForwardSegControl_, pageNavSegControl_, searchSegControl_;
  std::shared_ptr<ui::BarButtonItem> backForwardItem_, pageNavItem_, searchItem_;
  // The request of the start page, or of the contents entry opened last (not the base's request).
  std::optional<base::URL> pageRequest_;
  // Off from a book's opening until its first page has loaded: its reading place is restored once.
  bool restoreLastReadPositionDisabled_ = false;
  ui::Size curContentSize_;
  std::vector<std::string> collectionViewImagePaths_;
  std::shared_ptr<dispatch::OperationQueue> galleryQueue_;
  // Where the gallery being gathered will point.
  Anchor galleryAnchor_;
  std::shared_ptr<WPJPlaceholderViewController> placeholderVC_;
  std::shared_ptr<ui::View> statusBarBgView_;
  std::shared_ptr<WPJNavigationItemTitleView> titleView_;
  ui::Observation contentSizeObservation_;
  // Last: the observers leave the notification centre before anything else of the screen goes.
  base::ScopedObservations observers_;
};
