// The reading screen's panels and actions: the contents popover and its tabs, the jumps from the
// lists, find in page and the jump to a whole-book search hit, the reading options, the more-actions
// sheet with printing and the home page, and the gallery of the page's pictures.
#include <gtest/gtest.h>

#include "engine/chm_document.h"
#include "engine/chm_toc_item.h"
#include "filelib/wpjfm_data_center.h"
#include "platform/base/strings.h"
#include "platform/base/url.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/image.h"
#include "platform/ui/print_interaction_controller.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "reader/chm_annotation_list_view_controller.h"
#include "reader/chm_bookmark_list_view_controller.h"
#include "reader/chm_reading_options_controller.h"
#include "reader/chm_search_view_controller.h"
#include "reader/chm_toc_view_controller.h"
#include "reader/preferences.h"
#include "tests/engine/book_fixtures.h"
#include "tests/reader/screen/highlights_fixture.h"
#include "tests/reader/screen/reading_screen.h"
#include "toolkit/ui/wpj_hud.h"
#include "toolkit/ui/wpj_image_collection_view_controller.h"
#include "toolkit/ui/wpj_image_view_controller.h"

namespace reading_testing {
namespace {

using base::Value;
using dispatch::RunLoop;
using testing_support::ScriptedEngine;

// Builds the PNG bytes of a picture whose buffer holds four bytes per pixel, every byte 0x80. They
// are returned as a string for the book generator.
std::string png(int width, int height) {
  auto data = ui::Image::imageWithPixels(width, height, 1, std::vector<std::uint8_t>(width * height * 4, 0x80))->PNGRepresentation();
  return std::string(data->begin(), data->end());
}

// The root of the navigation stack presented by the screen.
template <class T>
std::shared_ptr<T> presentedStackRoot(CHMPageViewController& screen) {
  // Null when nothing is presented, the presented controller isn't a navigation stack, the stack
  // is empty, or its root isn't `T`.
  auto stack = std::dynamic_pointer_cast<ui::NavigationController>(screen.presentedViewController());
  return stack && !stack->viewControllers().empty() ? std::dynamic_pointer_cast<T>(stack->viewControllers().front()) : nullptr;
}

// Null when nothing is presented or the presented controller has no popover controller.
std::shared_ptr<ui::BarButtonItem> presentedPopoverAnchor(CHMPageViewController& screen) {
  auto presented = screen.presentedViewController();
  auto popover = presented ? presented->popoverPresentationController() : nullptr;
  return popover ? popover->barButtonItem() : nullptr;
}

// The contents popover opened on the tab: that tab's list, its view loaded.
template <class T>
std::shared_ptr<T> openContentsTab(CHMPageViewController& screen, std::int64_t tab) {
  // The preference is set before tapping segment 1 because the contents popover opens on the
  // stored tab. The list's view is loaded so its table view exists for direct handler calls, and
  // any failed cast yields null.
  CHMPreferences().setLastSelectedContentTab(tab);
  screen.pageNavControl()->simulateTapOnSegment(1);
  auto tabBar = std::dynamic_pointer_cast<ui::TabBarController>(screen.presentedViewController());
  auto stack = tabBar ? std::dynamic_pointer_cast<ui::NavigationController>(tabBar->selectedViewController()) : nullptr;
  auto list = stack ? std::dynamic_pointer_cast<T>(stack->viewControllers().front()) : nullptr;
  if (list) list->loadViewIfNeeded();
  return list;
}

class ReadingScreenPanels : public ReadingScreenTest {
 protected:
  // Builds the gallery book once for the suite in a temporary directory that lives until
  // `TearDownTestSuite`. The test below expects 71×71 kept and 100×70, 70×100 and 20×20 dropped,
  // so each side must exceed 70.
  static void SetUpTestSuite() {
    ReadingScreenTest::SetUpTestSuite();
    work = new testing_support::TempDir();
    // Pictures larger than a thumbnail in both sides, and some that are not.
    galleryBook = book_fixtures::generateCHM(
        work->path() / "gallery",
        {{"page.htm", "<html><body><p>pictures</p></body></html>"},
         {"a.png", png(100, 80)}, {"b.png", png(71, 71)}, {"c.png", png(300, 200)}, {"d.png", png(80, 300)},
         {"e.png", png(100, 100)}, {"wide70.png", png(100, 70)}, {"tall70.png", png(70, 100)}, {"small.png", png(20, 20)},
         {"text.png", "not a picture"}},
        {{"Pictures", "page.htm"}});
  }
  static void TearDownTestSuite() {
    // The directory is deleted before the base suite's teardown, the reverse of the setup order.
    delete work;
    ReadingScreenTest::TearDownTestSuite();
  }

  // Returns the first toolbar item the predicate accepts. When none matches it records a non-fatal
  // failure and returns null, so callers assert on the result.
  std::shared_ptr<ui::BarButtonItem> toolbarItem(const std::function<bool(const ui::BarButtonItem&)>& match) {
    for (const auto& item : screen->toolbarItems())
      if (match(*item)) return item;
    ADD_FAILURE() << "no such toolbar item";
    return nullptr;
  }
  std::shared_ptr<ui::BarButtonItem> optionsItem() {
    // The options item is found by its symbol image name and the more-actions item by its Action
    // system item, not by position.
    return toolbarItem([](const ui::BarButtonItem& item) { return item.image() && item.image()->symbolName() == "textformat.size"; });
  }
  std::shared_ptr<ui::BarButtonItem> moreItem() {
    return toolbarItem([](const ui::BarButtonItem& item) { return item.systemItem() == ui::BarButtonSystemItem::Action; });
  }
  std::shared_ptr<ui::BarButtonItem> itemWithCustomView(const std::shared_ptr<ui::View>& view) {
    return toolbarItem([&](const ui::BarButtonItem& item) { return item.customView() == view; });
  }
  template <class T>
  std::shared_ptr<T> presentedRoot() { return presentedStackRoot<T>(*screen); }
  std::shared_ptr<ui::BarButtonItem> popoverAnchor() { return presentedPopoverAnchor(*screen); }
  std::shared_ptr<ui::AlertController> presentedAlert() {
    return std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
  }
  std::vector<std::string> actionTitles(const std::shared_ptr<ui::AlertController>& alert) {
    std::vector<std::string> titles;
    if (alert)
      for (const auto& action : alert->actions()) titles.push_back(action->title());
    return titles;
  }
  // Dismisses without animation, then advances the clock by 1 so the dismissal is over before the
  // next case presents something.
  void dismissPresented() {
    screen->dismiss(false);
    advance(1);
  }
  // Shared by the whole suite; `work` owns the temporary directory and is deleted in
  // `TearDownTestSuite`.
  static inline std::filesystem::path galleryBook;
  static inline testing_support::TempDir* work = nullptr;
};

// --- the contents popover

TEST_F(ReadingScreenPanels, TheContentsPopoverOpensOnTheStoredTabAndKeepsTheChosenOne) {
  struct Case {
    bool emptySpine;
    std::int64_t storedTab;
    std::vector<std::string> tabs;
    // The index expected to be selected when the popover opens.
    std::size_t selected;
  };
  const std::vector<std::string> all = {"CHMTOCViewController", "CHMAnnotationListViewController", "CHMBookmarkListViewController"};
  // Stored tabs 3 and -1 lie outside the three tabs, so the first tab opens.
  const Case cases[] = {
      {false, 1, all, 1},
      {false, 2, all, 2},
      {false, 3, all, 0},
      {false, -1, all, 0},
      // Without a spine there is no contents tab, and the third tab's index opens the first.
      {true, 2, {all[1], all[2]}, 0},
  };
  // The empty book's record is added once and reused by the cases that need it.
  auto emptyRecord = addRecord(emptyBook, "empty.chm");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "empty spine " << c.emptySpine << ", stored tab " << c.storedTab);
    open(c.emptySpine ? emptyRecord : record);
    // Only the full book is waited on; the empty book starts no page load.
    if (!c.emptySpine) {
      ASSERT_TRUE(waitForLoad());
    }
    CHMPreferences().setLastSelectedContentTab(c.storedTab);
    screen->pageNavControl()->simulateTapOnSegment(1);
    auto tabBar = std::dynamic_pointer_cast<ui::TabBarController>(screen->presentedViewController());
    ASSERT_TRUE(tabBar);
    EXPECT_EQ(tabBar->modalPresentationStyle(), ui::ModalPresentationStyle::Popover);
    EXPECT_EQ(popoverAnchor(), itemWithCustomView(screen->pageNavControl()));
    std::vector<std::string> roots;
    for (const auto& tab : tabBar->viewControllers()) {
      auto stack = std::dynamic_pointer_cast<ui::NavigationController>(tab);
      ASSERT_TRUE(stack);
      roots.push_back(stack->viewControllers().front()->className());
    }
    EXPECT_EQ(roots, c.tabs);
    EXPECT_EQ(tabBar->selectedIndex(), c.selected);
    // The tab the reader chooses is the one the next popover opens on.
    std::size_t last = c.tabs.size() - 1;
    ASSERT_TRUE(tabBar->tabBar()->simulateTapOnItemAtIndex(last));
    EXPECT_EQ(CHMPreferences().lastSelectedContentTab(), static_cast<std::int64_t>(last));
    // Closes the popover so the next case's tap presents a new one.
    dismissPresented();
  }
}

TEST_F(ReadingScreenPanels, AContentsEntryLoadsItsPageAndClosesThePopover) {
  open(record);
  ASSERT_TRUE(waitForLoad());
  auto contents = openContentsTab<CHMTOCViewController>(*screen, 0);
  ASSERT_TRUE(contents);
  auto item = screen->document()->TOCItemAtRelativePath("/ch2.htm");
  ASSERT_TRUE(item);
  // The handler is called directly with the entry for `/ch2.htm`; the load then sets index 1, and
  // after a clock step the popover is gone.
  contents->didSelectTOCItemHandler()(*contents, *contents->tableView(), base::IndexPath{0, 1}, item);
  ASSERT_TRUE(waitForLoad());
  advance(1);
  EXPECT_EQ(shownPath(), "/ch2.htm");
  EXPECT_EQ(screen->currentPageIndex(), 1);
  EXPECT_FALSE(screen->presentedViewController());
}

using ReadingScreenJumps = HighlightsTest;

// `here` lies on the page `openPage` shows and `there` on `/ch2.htm`. The first must scroll into
// view with no new load; the second becomes pending until the `/ch2.htm` load takes it.
TEST_F(ReadingScreenJumps, AHighlightFromTheNotesTabIsShownInPlaceOnTheShownPageElseItsPageLoads) {
  auto here = addHighlight("here-1", 0, 4, 0, "", std::chrono::system_clock::now());
  auto there = addHighlight("there-1", 0, 4, 0, "", std::chrono::system_clock::now(), "/ch2.htm");
  openPage();
  // Answering with no value lets the scroll call complete so it is recorded for the check below.
  engine().answerFunction("WPJWebViewAnnotator.scrollAnnotationIntoVisible", std::nullopt);
  auto notes = openContentsTab<CHMAnnotationListViewController>(*screen, 1);
  ASSERT_TRUE(notes);
  // The load count is taken before the selection so any reload it caused would show.
  std::size_t loads = engine().startedLoads();
  notes->didSelectPagePositionHandler()(*notes, *notes->tableView(), base::IndexPath{0, 0}, here);
  advance(1);
  EXPECT_FALSE(screen->presentedViewController());
  EXPECT_EQ(calls("WPJWebViewAnnotator.scrollAnnotationIntoVisible"), std::vector<base::Array>{{Value("here-1")}});
  EXPECT_EQ(engine().startedLoads(), loads);  // no reload

  screen->jumpToPagePosition(there);
  EXPECT_EQ(screen->annotationToScrollIntoVisible(), there);
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(shownPath(), "/ch2.htm");
  EXPECT_FALSE(screen->annotationToScrollIntoVisible());  // taken by the load
}

// --- search

TEST_F(ReadingScreenPanels, TheSearchControlOpensFindInPageOrTheWholeBookSearch) {
  // Segment 0 shows the find navigator without replace and presents nothing. Segment 1 hides the
  // navigator, clears its text and presents the whole-book search as a popover from the right bar
  // item.
  open(record);
  ASSERT_TRUE(waitForLoad());
  auto find = screen->chmWebView()->findInteraction();
  ASSERT_TRUE(find);
  screen->searchControl()->simulateTapOnSegment(0);
  EXPECT_TRUE(find->isFindNavigatorVisible());
  EXPECT_FALSE(find->isShowingReplace());
  EXPECT_FALSE(screen->presentedViewController());

  // Text is entered first so that its clearing by the switch can be seen.
  find->setSearchText("first");
  screen->searchControl()->simulateTapOnSegment(1);
  // The navigator goes, with its text, and the whole-book search shows from the search item.
  EXPECT_FALSE(find->isFindNavigatorVisible());
  EXPECT_EQ(find->searchText(), "");
  ASSERT_TRUE(presentedRoot<CHMSearchViewController>());
  EXPECT_EQ(screen->presentedViewController()->modalPresentationStyle(), ui::ModalPresentationStyle::Popover);
  EXPECT_EQ(popoverAnchor(), screen->navigationItem()->rightBarButtonItem());
}

// Each case selects a hit row on a page and compares the find requests made after that. Traces:
// row 2 with 2 rendered matches before gives two nexts; 0 gives none; a null answer gives two, the
// row count; on `/ch2.htm` an answer of 1 gives one. Row 0 never asks for the count.
TEST_F(ReadingScreenPanels, AWholeBookSearchHitBecomesTheCurrentMatchOnItsPage) {
  struct Case {
    std::string name;
    std::string page;          // where the hit is
    std::size_t row;           // the hit's row in its page's section
    std::optional<Value> renderedBefore;  // the page script's count of rendered matches before the hit
    std::vector<std::string> finds;
    std::size_t countCalls;
  };
  const Case cases[] = {
      {"first hit, shown page", "/ch1.htm", 0, std::nullopt, {"finish", "find term"}, 0},
      {"third hit, shown page", "/ch1.htm", 2, Value(2), {"finish", "find term", "next", "next"}, 1},
      // Hidden text before the hit: fewer rendered matches than hits before it.
      {"third hit after hidden ones", "/ch1.htm", 2, Value(0), {"finish", "find term"}, 1},
      {"third hit, no count", "/ch1.htm", 2, Value(), {"finish", "find term", "next", "next"}, 1},
      {"third hit, other page", "/ch2.htm", 2, Value(1), {"finish", "find term", "next"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(record);
    ASSERT_TRUE(waitForLoad());
    ASSERT_EQ(shownPath(), "/ch1.htm");
    // The screen's one web view serves every opening: what this case asks of it comes after these.
    const std::size_t findsBefore = engine().findRequests().size();
    const std::size_t countsBefore = calls("TomeletSearch.renderedMatchesBeforeOccurrence").size();
    // Re-registered each case, so this case's answer replaces the previous one.
    engine().answerFunction("TomeletSearch.renderedMatchesBeforeOccurrence", c.renderedBefore);
    screen->searchControl()->simulateTapOnSegment(1);
    auto panel = presentedRoot<CHMSearchViewController>();
    ASSERT_TRUE(panel);
    panel->loadViewIfNeeded();
    CHMSearchResult hit;
    hit.term = "term";
    auto item = screen->document()->TOCItemAtRelativePath(c.page);
    ASSERT_TRUE(item);
    panel->didSelectSearchResultHandler()(*panel, *panel->tableView(), base::IndexPath{0, c.row}, item, hit);
    advance(1);
    EXPECT_FALSE(screen->presentedViewController());
    // Only another page needs a new load; a hit on the shown page reuses it.
    if (c.page != "/ch1.htm") ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(shownPath(), c.page);
    // Waits up to 5 for the expected number of new find requests, then runs one more turn so any
    // extra request would also show in the comparison.
    RunLoop::main().runUntil([&] { return engine().findRequests().size() >= findsBefore + c.finds.size(); }, 5);
    runTurn();
    const auto& finds = engine().findRequests();
    EXPECT_EQ(std::vector<std::string>(finds.begin() + static_cast<std::ptrdiff_t>(findsBefore), finds.end()), c.finds);
    auto countCalls = calls("TomeletSearch.renderedMatchesBeforeOccurrence");
    // Calls left from earlier cases are dropped so only this case's are counted.
    countCalls.erase(countCalls.begin(), countCalls.begin() + static_cast<std::ptrdiff_t>(countsBefore));
    ASSERT_EQ(countCalls.size(), c.countCalls);
    // For row 2 the count call carries the term and 3.
    if (c.countCalls) EXPECT_EQ(countCalls[0], (base::Array{Value("term"), Value(3)}));
    auto find = screen->chmWebView()->findInteraction();
    EXPECT_TRUE(find->isFindNavigatorVisible());
    EXPECT_EQ(find->searchText(), "term");
    // Once the find has run, the pending search term is cleared.
    EXPECT_FALSE(screen->searchTermToScrollIntoVisible());
  }
}

// The look-up sheet's "Search Whole Document" opens the whole-book search on the selected text.
using LookUpSheet = HighlightsTest;

TEST_F(LookUpSheet, SearchWholeDocumentSearchesTheBookForTheSelectedText) {
  openPage();
  auto info = std::make_shared<CHMSearchInfo>();
  info->searchTerm = "earlier";
  screen->document()->setLastSearchInfo(info);  // a search before: replaced, not continued
  // The selected text and range the page annotator answers.
  page.selectedText = "second";
  page.selectionRange = rangeDictionary(0, 6, "");
  // Performed with no range argument; the sheet appears after a run-loop turn.
  screen->searchActionWithDOMTextRange(nullptr)->perform();
  runTurn();
  ASSERT_TRUE(tapInAlert("Search Whole Document"));
  advance(1);
  auto panel = presentedStackRoot<CHMSearchViewController>(*screen);
  ASSERT_TRUE(panel);
  EXPECT_EQ(presentedPopoverAnchor(*screen), screen->navigationItem()->rightBarButtonItem());
  EXPECT_EQ(panel->searchTerm(), "second");
  EXPECT_EQ(panel->searchBar()->text(), "second");
  // The whole-book search shows from the right bar item while no search segment stays selected.
  EXPECT_EQ(screen->searchControl()->selectedSegmentIndex(), ui::SegmentedControl::kNoSegment);
  // The panel searches the book for it.
  auto operation = panel->searchOperation();
  ASSERT_TRUE(operation);
  EXPECT_EQ(operation->searchTerm(), "second");
  // Waits up to 30 for the panel's search to finish, then a turn so its results reach the panel;
  // one hit on `/ch2.htm` is expected.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return operation->isFinished(); }, 30));
  runTurn();
  ASSERT_TRUE(panel->searchResults());
  ASSERT_EQ(panel->searchResults()->size(), 1u);
  EXPECT_EQ(panel->searchResults()->front()->path, "/ch2.htm");
}

// --- reading options

TEST_F(ReadingScreenPanels, TheReadingOptionsStayAPopoverInANarrowWindow) {
  open(record);
  ASSERT_TRUE(waitForLoad());
  struct Case {
    ui::Size window;
    double width;
  };
  // A wide window gives a preferred width of 414; a 360-point window gives its own width, 360. The
  // height is 360 both times, and the options stay a popover even when narrow.
  for (const auto& c : {Case{{1024, 768}, 414}, Case{{360, 640}, 360}}) {
    SCOPED_TRACE(c.window.width);
    window->setFrame({{0, 0}, c.window});
    // Layout and a run-loop turn happen before the tap so the screen sees the new window size.
    window->layoutIfNeeded();
    runTurn();
    auto item = optionsItem();
    ASSERT_TRUE(item && item->simulateTap());
    auto stack = screen->presentedViewController();
    ASSERT_TRUE(presentedRoot<CHMReadingOptionsController>());
    EXPECT_EQ(stack->preferredContentSize(), (ui::Size{c.width, 360}));
    EXPECT_EQ(stack->presentationController()->shownStyle(), ui::ModalPresentationStyle::Popover);
    EXPECT_EQ(popoverAnchor(), item);
    dismissPresented();
  }
}

// --- more actions, printing and the home page

TEST_F(ReadingScreenPanels, MoreActionsOfferTheGalleryTheHomePageAndPrinting) {
  open(record);
  ASSERT_TRUE(waitForLoad());
  auto more = moreItem();
  ASSERT_TRUE(more && more->simulateTap());
  auto sheet = presentedAlert();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->preferredStyle(), ui::AlertControllerStyle::ActionSheet);
  // The sheet lists its actions in this order and is anchored at the more-actions item.
  EXPECT_EQ(actionTitles(sheet), (std::vector<std::string>{"Gallery", "Go to Home Page", "Print", "Cancel"}));
  EXPECT_EQ(sheet->popoverPresentationController()->barButtonItem(), more);

  // Go to Home Page asks first.
  ASSERT_TRUE(sheet->simulateTapActionWithTitle("Go to Home Page"));
  advance(1);
  auto question = presentedAlert();
  ASSERT_TRUE(question);
  EXPECT_EQ(question->message(), "Go back to the home page of this book?");
  EXPECT_EQ(actionTitles(question), (std::vector<std::string>{"OK", "Cancel"}));
  ASSERT_TRUE(question->simulateTapActionWithTitle("OK"));
  // Confirming loads the book's home page.
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(shownPath(), screen->document()->homePath());
  EXPECT_EQ(screen->currentPageIndex(), -1);  // the home page is outside the spine
  advance(1);
}

TEST_F(ReadingScreenPanels, PrintingPrintsThePageFromTheItemAndOnlyAFailureIsReported) {
  open(record);
  ASSERT_TRUE(waitForLoad());
  auto printer = ui::PrintInteractionController::sharedPrintController();
  struct Case {
    bool completed;
    std::optional<base::Error> error;
    std::optional<std::string> alert;
  };
  // A completed print and a cancelled one report nothing. Only a finish with an error shows "Fail
  // to Print", with the error's localized description and a single Dismiss.
  const Case cases[] = {
      {true, std::nullopt, std::nullopt},
      {false, std::nullopt, std::nullopt},  // cancelled
      {false, base::Error{"GtkPrintError", 1, {{"NSLocalizedDescription", Value("The printer is out of paper")}}},
       "The printer is out of paper"},
  };
  for (const auto& c : cases) {
    auto more = moreItem();
    ASSERT_TRUE(more && more->simulateTap());
    // `presentedAlert()` is taken to be the more-actions sheet; the assertion is on whether the
    // Print action was found.
    ASSERT_TRUE(presentedAlert()->simulateTapActionWithTitle("Print"));
    advance(1);
    ASSERT_TRUE(printer->isPresented());
    EXPECT_EQ(printer->barButtonItem(), more);
    // The print formatter draws the screen's web view.
    EXPECT_EQ(printer->printFormatter()->view(), screen->chmWebView());
    // Completes the print as the print system would, with this case's outcome and error.
    printer->finish(c.completed, c.error);
    runTurn();
    auto alert = presentedAlert();
    if (!c.alert) {
      EXPECT_FALSE(alert);
      continue;
    }
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Fail to Print");
    EXPECT_EQ(alert->message(), *c.alert);
    EXPECT_EQ(actionTitles(alert), std::vector<std::string>{"Dismiss"});
    dismissPresented();
  }
}

// --- the gallery

TEST_F(ReadingScreenPanels, TheGalleryListsThePagesPicturesLargerThanAThumbnailInPageOrder) {
  auto pictures = addRecord(galleryBook, "gallery.chm");
  open(pictures);
  ASSERT_TRUE(waitForLoad());
  // The page's pictures as its script lists them (percent-encoded JSON), odd ones among them.
  std::vector<std::string> listed = {"/a.png", "/wide70.png", "/b.png", "/missing.png", "/c.png", "/tall70.png",
                                     "/text.png", "/d.png", "/small.png", "/e.png"};
  base::Array paths;
  for (const auto& path : listed) paths.emplace_back(path);
  engine().answerScript("typeof WPJGetImagePaths", Value("function"));
  // The first answer reports the path function as present. The second gives the path list as
  // percent-encoded JSON text, including entries that are missing, not pictures, or too small.
  engine().answerScript("WPJGetImagePaths()", Value(base::percentEncode(Value(paths).toJSON(), "")));

  auto more = moreItem();
  ASSERT_TRUE(more && more->simulateTap());
  ASSERT_TRUE(presentedAlert()->simulateTapActionWithTitle("Gallery"));
  // Waits up to 10 for the gallery to be presented, after which the progress HUD must be gone.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return presentedRoot<WPJImageCollectionViewController>() != nullptr; }, 10));
  EXPECT_FALSE(WPJHud::sharedHud().window());
  // From the ten listed paths, `/missing.png`, `/text.png`, `/small.png`, `/wide70.png` and
  // `/tall70.png` drop out, and the rest keep their listed order.
  EXPECT_EQ(screen->collectionViewImagePaths(), (std::vector<std::string>{"/a.png", "/b.png", "/c.png", "/d.png", "/e.png"}));
  auto gallery = presentedRoot<WPJImageCollectionViewController>();
  EXPECT_EQ(gallery->images().size(), 5u);
  EXPECT_EQ(gallery->title(), "Gallery");
  EXPECT_EQ(popoverAnchor(), more);

  // A thumbnail opens the viewer on its picture, which the screen gives in full size.
  gallery->loadViewIfNeeded();
  // Item 1 is `/b.png`. The viewer opens there, its title counts from one ("2 / 5"), and index 2
  // gives `/c.png` at its full 300×200.
  gallery->didSelectItemHandler()(*gallery, base::IndexPath{0, 1});
  advance(1);
  auto viewerStack = std::dynamic_pointer_cast<ui::NavigationController>(gallery->presentedViewController());
  ASSERT_TRUE(viewerStack);
  EXPECT_EQ(viewerStack->modalTransitionStyle(), ui::ModalTransitionStyle::CrossDissolve);
  auto viewer = std::dynamic_pointer_cast<WPJImageViewController>(viewerStack->viewControllers().front());
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->currentImageIndex(), 1u);
  auto source = viewer->dataSource();
  ASSERT_TRUE(source);
  EXPECT_EQ(source->numberOfImagesInImageViewController(viewer.get()), 5);
  EXPECT_EQ(source->imageViewControllerTitleForImageAtIndex(viewer.get(), 1), "2 / 5");
  auto full = source->imageViewControllerImageForIndex(viewer.get(), 2);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->size(), (ui::Size{300, 200}));
}

TEST_F(ReadingScreenPanels, AGalleryWithoutPicturesSaysSo) {
  open(record);
  ASSERT_TRUE(waitForLoad());
  engine().answerScript("typeof WPJGetImagePaths", Value("function"));
  // Neither path gives a picture, so the gallery ends in the "Fail to gather images" alert with no
  // paths kept and no HUD left.
  engine().answerScript("WPJGetImagePaths()", Value(base::percentEncode("[\"/pic.JPG\",\"/nothing.png\"]", "")));
  // Called directly, with the more-actions item as the anchor.
  screen->gallery(moreItem());
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return presentedAlert() != nullptr; }, 10));
  EXPECT_EQ(presentedAlert()->title(), "Fail to gather images");
  EXPECT_EQ(actionTitles(presentedAlert()), std::vector<std::string>{"Dismiss"});
  EXPECT_TRUE(screen->collectionViewImagePaths().empty());
  EXPECT_FALSE(WPJHud::sharedHud().window());
}

}  // namespace
}  // namespace reading_testing
