// The reading screen's navigation: chapters at both ends of the spine, back and forward, the rule
// every navigation of the page goes through, preference changes and the reading position.
#include <gtest/gtest.h>

#include "engine/chm_document.h"
#include "engine/chm_toc_item.h"
#include "filelib/wpjfm_data_center.h"
#include "platform/base/notification_center.h"
#include "platform/base/strings.h"
#include "platform/ui/application.h"
#include "reader/chm_reader_state.h"
#include "reader/preferences.h"
#include "tests/engine/epub_forge.h"
#include "tests/reader/screen/reading_screen.h"
#include "toolkit/ui/wpj_image_view_controller.h"

namespace reading_testing {
namespace {

using ReadingScreenNavigation = ReadingScreenTest;
using web::NavigationType;

// A stored position on "blank" opens the book on a home page outside the spine. Tapping segment 2
// goes to the next chapter and segment 0 to the previous one, through a spine of four chapters
// indexed 0 to 3.
TEST_F(ReadingScreenNavigation, ChaptersTurnInsideTheSpineAndAnMHTChapterIsUnpackedOnTheWay) {
  auto stored = std::make_shared<CHMReadPosition>();
  stored->setPagePath("blank");
  record->setLastReadPosition(stored);
  open(record);
  ASSERT_TRUE(waitForLoad());
  auto nav = screen->pageNavControl();
  ASSERT_EQ(screen->currentPageIndex(), -1);  // the home page is no chapter: next is the first one

  // The segment tapped, then the path and spine index expected once the load finishes.
  struct Step {
    std::size_t segment;
    std::string path;
    std::int64_t index;
  };
  // From index -1, four taps on next reach /ch3.htm at 3, passing the .mht chapter at 2; two taps
  // on previous then return to /ch2.htm at 1.
  const Step steps[] = {{2, "/ch1.htm", 0}, {2, "/ch2.htm", 1}, {2, "/docs/page.mht", 2},
                        {2, "/ch3.htm", 3}, {0, "/docs/page.mht", 2}, {0, "/ch2.htm", 1}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.path);
    nav->simulateTapOnSegment(step.segment);
    // The subtitle is checked right after the forward tap and before the wait, while the .mht
    // chapter is still being unpacked.
    if (step.path == "/docs/page.mht" && step.segment == 2) {
      EXPECT_EQ(screen->pullingView()->subtitleLabel()->text(), "A long-time task...");
    }
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(shownPath(), step.path);
    EXPECT_EQ(screen->currentPageIndex(), step.index);
    // Previous is enabled only past the first chapter, and next only before the last.
    EXPECT_EQ(nav->isEnabledForSegmentAtIndex(0), step.index > 0);
    EXPECT_EQ(nav->isEnabledForSegmentAtIndex(2), step.index < 3);
    if (step.index == 0 || step.index == 3) {
      // At either end of the spine no page past it is asked for: nothing loads, nothing fails.
      std::size_t loads = engine().startedLoads();
      // The screen is called directly because the segment for this direction is disabled here.
      if (step.index == 0) screen->loadPreviousPage();
      else screen->loadNextPage();
      // A second of simulated time lets any load that had been started show up in the count.
      advance(1);
      EXPECT_EQ(engine().startedLoads(), loads);
      EXPECT_EQ(screen->currentPageIndex(), step.index);
      EXPECT_EQ(shownPath(), step.path);
      EXPECT_FALSE(screen->placeholder()->parentViewController());
    }
  }
}

// With no stored position the book opens on its first chapter, and the history has nothing to go
// back to yet.
TEST_F(ReadingScreenNavigation, BackAndForwardFollowTheHistoryAndTheIndexIsFoundAgain) {
  open(record);
  ASSERT_TRUE(waitForLoad());
  auto history = screen->backForwardControl();
  EXPECT_FALSE(history->isEnabledForSegmentAtIndex(0));
  // The spine lists this page only with a fragment: reached without it, it is still chapter 3.
  engine().simulateNavigation({screen->document()->protocolURLForPath("/ch3.htm"), NavigationType::LinkActivated, true, true});
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(screen->currentPageIndex(), 3);
  EXPECT_TRUE(history->isEnabledForSegmentAtIndex(0));
  EXPECT_FALSE(history->isEnabledForSegmentAtIndex(1));

  history->simulateTapOnSegment(0);
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(shownPath(), "/ch1.htm");
  EXPECT_EQ(screen->currentPageIndex(), 0);
  // The forward segment is enabled only after a short advance, so the check waits for it.
  advance(0.1);
  EXPECT_TRUE(history->isEnabledForSegmentAtIndex(1));
  history->simulateTapOnSegment(1);
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(shownPath(), "/ch3.htm");
  EXPECT_EQ(screen->currentPageIndex(), 3);
}

TEST_F(ReadingScreenNavigation, AContentsEntryOpensItsPageFoundInTheSpineByPathOrByPathAndFragment) {
  open(record);
  ASSERT_TRUE(waitForLoad());
  struct Case {
    CHMTOCItem item;
    std::int64_t index;
    std::string loadingTitle, title;
  };
  // Each case gives the entry, the spine index expected, the title shown while the page loads, and
  // the title after the load.
  const Case cases[] = {
      {CHMTOCItem("Chapter Two", "/ch2.htm"), 1, "Chapter Two", "Chapter Two"},
      {CHMTOCItem("Chapter Three", "/ch3.htm#top"), 3, "Chapter Three", "Chapter Three"},
      // Outside the spine: the entry's own title while it loads, then the page's.
      {CHMTOCItem("A loose page", "/loose.htm"), -1, "A loose page", "Loose"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.item.path());
    engine().setLoadedContentSize(std::nullopt);
    screen->loadPageForTOCItem(c.item);
    // The index is checked both at the start of the load and after it, so it must be set from the
    // entry before the page arrives.
    EXPECT_EQ(screen->currentPageIndex(), c.index);
    EXPECT_EQ(screen->pullingView()->titleLabel()->text(), c.loadingTitle);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(screen->currentPageIndex(), c.index);
    EXPECT_EQ(screen->titleView()->textLabel()->text(), c.title);
    EXPECT_TRUE(screen->isCurrentPage(screen->document()->protocolURLForTOCItem(c.item)));
  }
  // A fragment on the shown page's URL still counts as the current page; another chapter does not.
  EXPECT_TRUE(screen->isCurrentPage(*base::URL::URLWithString(screen->chmWebView()->URL()->absoluteString() + "#elsewhere")));
  EXPECT_FALSE(screen->isCurrentPage(screen->document()->protocolURLForPath("/ch1.htm")));
}

// A package that writes its middle page's href escaped ("t%20wo.xhtml" for "t wo.xhtml") has all
// three pages in its spine, and the page turned to is found there: previous and next both work.
TEST_F(ReadingScreenNavigation, AnEPUBPageWhoseHrefIsEscapedIsTurnedToAndFoundInTheSpine) {
  // The manifest names the middle page with an escaped href, while the zip stores it as "t
  // wo.xhtml"; all three pages share the same body.
  epub_forge::EPUBParts parts;
  parts.manifest = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                   "<item id=\"one\" href=\"one.xhtml\" media-type=\"application/xhtml+xml\"/>"
                   "<item id=\"two\" href=\"t%20wo.xhtml\" media-type=\"application/xhtml+xml\"/>"
                   "<item id=\"three\" href=\"three.xhtml\" media-type=\"application/xhtml+xml\"/>";
  parts.spine = "<itemref idref=\"one\"/><itemref idref=\"two\"/><itemref idref=\"three\"/>";
  parts.pages = {{"one.xhtml", parts.page}, {"t wo.xhtml", parts.page}, {"three.xhtml", parts.page}};
  testing_support::TempDir work;
  archive_fixtures::writeRawZip(work.path() / "escaped.epub", parts.entries());
  auto book = open(addRecord(work.path() / "escaped.epub", "escaped.epub"));
  ASSERT_TRUE(book && book->spine());
  // A spine of 3 shows the escaped item was resolved and not dropped.
  EXPECT_EQ(book->spine()->size(), 3u);
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(screen->currentPageIndex(), 0);

  auto nav = screen->pageNavControl();
  nav->simulateTapOnSegment(2);
  ASSERT_TRUE(waitForLoad());
  // The shown path is the unescaped name of the file in the archive.
  EXPECT_EQ(shownPath(), "/t wo.xhtml");
  EXPECT_EQ(screen->currentPageIndex(), 1);
  EXPECT_TRUE(nav->isEnabledForSegmentAtIndex(0));
  nav->simulateTapOnSegment(2);
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(shownPath(), "/three.xhtml");
  EXPECT_EQ(screen->currentPageIndex(), 2);
}

TEST_F(ReadingScreenNavigation, BarControlsKeepTheirHeightInLowAndTallBarsAndTheToolbarFollowsTheWidth) {
  // The parent bar's height and its own parent's height (0 when none is set), then the y and
  // height the control must take after layout.
  struct Case {
    double parent, grandparent;
    double y, height;
  };
  // A 44-point bar gives 5 and 32, a 32-point bar gives 3 and 26; a 40-point bar follows its
  // parent: 32 gives the low size and 50 the tall one.
  const Case heights[] = {{44, 0, 5, 32}, {32, 0, 3, 26}, {40, 32, 3, 26}, {40, 50, 5, 32}};
  for (const auto& c : heights) {
    SCOPED_TRACE(c.parent);
    auto outer = ui::View::initWithFrame({{0, 0}, {200, c.grandparent}});
    auto bar = ui::View::initWithFrame({{0, 0}, {200, c.parent}});
    outer->addSubview(bar);
    auto control = CHMVerticalSizeClassSegmentedControl::init();
    // The 20-point height set here is replaced by layout in every case.
    control->setFrame({{10, 5}, {96, 20}});
    bar->addSubview(control);
    control->layoutIfNeeded();
    EXPECT_EQ(control->frame(), (ui::Rect{{10, c.y}, {96, c.height}}));
  }

  // A wide window: seven items with 56-point segments; a narrow one: nine with 48-point segments.
  EXPECT_EQ(screen->toolbarItems().size(), 7u);
  EXPECT_EQ(screen->backForwardControl()->widthForSegmentAtIndex(0), 56);
  // Narrowing the window to 400 points switches the toolbar to its nine-item form.
  window->setFrame({{0, 0}, {400, 700}});
  window->layoutIfNeeded();
  EXPECT_EQ(screen->makeToolbarItems().size(), 9u);
  EXPECT_EQ(screen->pageNavControl()->widthForSegmentAtIndex(2), 48);
}

TEST_F(ReadingScreenNavigation, OnlyTheUsersOwnWebLinksLeaveTheProgramAndPageCallsAreAnswered) {
  open(record);
  ASSERT_TRUE(waitForLoad());
  auto book = screen->document();
  auto highlight = std::dynamic_pointer_cast<CHMAnnotation>(
      WPJFMDataCenter::sharedCenter()->mainManagedObjectContext()->insertNewObjectForEntityForName(CHMAnnotation::kEntityName));
  // The page's call for "H-1" must find this highlight; no highlight has the ID "H-404".
  highlight->setId("H-1");
  record->addAnnotation(highlight);

  // Nothing: no effect at all. Browser: the URL is handed out of the program. Loads: one load
  // starts in the reading view. LightBox: the picture is presented in light-box mode. Highlight:
  // the highlight becomes the selected one.
  enum class Outcome { Nothing, Browser, Loads, LightBox, Highlight };
  struct Case {
    const char* label;
    std::string url;
    NavigationType type;
    bool mainFrame, userGesture, newWindow;
    Outcome outcome;
    bool selecting = false;
  };
  // The prefix the page uses to call the screen; the query carries percent-encoded arguments,
  // "%2Fpic.JPG" being "/pic.JPG" and "%7B%7D" being "{}".
  const std::string call = "wpjkit://jscall-to-webview/";
  // Only http and https links made by the user leave the program, either in the main frame or as a
  // new window; sub-frame links, page-driven moves and other schemes go nowhere.
  const Case cases[] = {
      {"the user's link to https", "https://example.org/a", NavigationType::LinkActivated, true, true, false, Outcome::Browser},
      {"the user's link to http", "http://example.org/b", NavigationType::LinkActivated, true, true, false, Outcome::Browser},
      {"a page moving itself to the web", "https://example.org/c", NavigationType::Other, true, false, false, Outcome::Nothing},
      {"a sub-frame link", "https://example.org/d", NavigationType::LinkActivated, false, true, false, Outcome::Nothing},
      {"a new window the user asked for", "https://example.org/e", NavigationType::LinkActivated, false, true, true, Outcome::Browser},
      {"a new window the page asked for", "https://example.org/f", NavigationType::Other, false, false, true, Outcome::Nothing},
      {"a mail link", "mailto:someone@example.org", NavigationType::LinkActivated, true, true, false, Outcome::Nothing},
      {"a file of the disk", "file:///etc/passwd", NavigationType::LinkActivated, true, true, false, Outcome::Nothing},
      {"a page of the book", book->protocolURLForPath("/ch2.htm").absoluteString(), NavigationType::LinkActivated, true, true,
       false, Outcome::Loads},
      {"a picture of the book", book->protocolURLForPath("/pic.JPG").absoluteString(), NavigationType::LinkActivated, true, true,
       false, Outcome::LightBox},
      {"the page's picture call", call + "img?path=%2Fpic.JPG&point=%7B%7D", NavigationType::Other, false, false, false,
       Outcome::LightBox},
      {"the page's call for a highlight", call + "annotation?id=H-1", NavigationType::Other, true, false, false, Outcome::Highlight},
      {"a call for a highlight that does not exist", call + "annotation?id=H-404", NavigationType::Other, true, false, false,
       Outcome::Nothing},
      {"a highlight call while text is selected", call + "annotation?id=H-1", NavigationType::Other, true, true, false,
       Outcome::Nothing, true},
      {"an unknown call", call + "format?disk=1", NavigationType::Other, true, true, false, Outcome::Nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts with no selected highlight, nothing handed out, the case's selection state
    // and a fresh load count.
    screen->setSelectedAnnotation(nullptr);
    opened.clear();
    selectionActive = c.selecting;
    std::size_t loads = engine().startedLoads();
    engine().simulateNavigation({*base::URL::URLWithString(c.url), c.type, c.mainFrame, c.userGesture, c.newWindow});
    // Only the case that loads a book page waits for the load; the short advance lets the other
    // cases settle.
    if (c.outcome == Outcome::Loads) ASSERT_TRUE(waitForLoad());
    advance(0.05);
    EXPECT_EQ(opened, c.outcome == Outcome::Browser ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    EXPECT_EQ(engine().startedLoads(), loads + (c.outcome == Outcome::Loads ? 1 : 0));
    EXPECT_EQ(screen->selectedAnnotation(), c.outcome == Outcome::Highlight ? highlight : nullptr);
    auto lightBox = std::dynamic_pointer_cast<WPJImageViewController>(screen->presentedViewController());
    EXPECT_EQ(lightBox && lightBox->isLightBoxMode(), c.outcome == Outcome::LightBox);
    // The light box is dismissed so the next case starts with nothing presented.
    if (lightBox) {
      EXPECT_TRUE(lightBox->currentImage());
      screen->dismiss(false);
      advance(0.05);
    }
  }
  // The book page was the only navigation that loaded, so it stays shown at spine index 1.
  EXPECT_EQ(shownPath(), "/ch2.htm");
  EXPECT_EQ(screen->currentPageIndex(), 1);
}

TEST_F(ReadingScreenNavigation, PreferenceChangesRestyleTheShownPageWithoutReloadingIt) {
  open(record);
  ASSERT_TRUE(waitForLoad());
  CHMPreferences preferences;
  // Each restyle is a call to WPJ.setStyleText; its first argument names the style and its second
  // is the CSS text.
  auto restyles = [&] { return calls("WPJ.setStyleText"); };
  auto insets = [&] { return screen->chmWebView()->maximumViewportInset(); };
  std::size_t loads = engine().startedLoads();
  std::size_t before = restyles().size();
  ui::EdgeInsets margins = insets();

  // A line-height change restyles the page once, with the document's trimmed extra CSS containing
  // the new value, and leaves the view's insets alone.
  preferences.setLineHeight(2.25f);
  ASSERT_EQ(restyles().size(), before + 1);
  EXPECT_EQ(restyles().back()[0], base::Value("tomelet-extra-css"));
  EXPECT_NE(restyles().back()[1].string()->find("2.25"), std::string::npos);
  EXPECT_EQ(*restyles().back()[1].string(), base::trimmingWhitespaceAndNewlines(*screen->document()->extraCSS()));
  EXPECT_EQ(insets(), margins);

  // Page margins also restyle the page, and they change the viewport insets as well.
  preferences.setPageMargins(4);
  EXPECT_EQ(restyles().size(), before + 2);
  EXPECT_NE(insets(), margins);

  // Dark from the preference, whatever the desktop's appearance.
  preferences.setUserInterfaceStyle(2);
  runTurn();
  EXPECT_EQ(window->overrideUserInterfaceStyle(), ui::UserInterfaceStyle::Dark);
  EXPECT_NE(restyles().back()[1].string()->find("background:#1e252e"), std::string::npos);
  const auto dark = ui::Color::colorWithHSBA(0.6, 0.34, 0.18);
  EXPECT_EQ(screen->view()->backgroundColor(), std::optional(dark));
  EXPECT_EQ(stack->navigationBar()->standardAppearance().backgroundColor, std::optional(dark));
  EXPECT_EQ(stack->toolbar()->standardAppearance().backgroundColor, std::optional(dark));
  EXPECT_EQ(screen->titleView()->textLabel()->textColor(), ui::Color::colorWithHSBA(0.63, 0.16, 0.75));
  // "Follow the system": the desktop's appearance, as the presenter feeds it.
  preferences.setUserInterfaceStyle(0);
  runTurn();
  EXPECT_EQ(screen->traitCollection().userInterfaceStyle, ui::UserInterfaceStyle::Light);
  ui::Application::sharedApplication()->setUserInterfaceStyle(ui::UserInterfaceStyle::Dark);
  runTurn();
  EXPECT_NE(restyles().back()[1].string()->find("background:#1e252e"), std::string::npos);
  EXPECT_EQ(engine().startedLoads(), loads);

  // Without the reader's formatting the page is loaded again, and not restyled.
  before = restyles().size();
  // Turning the reader's formatting off starts exactly one load and sends no restyle.
  preferences.setExtraFormattingEnabled(false);
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(engine().startedLoads(), loads + 1);
  EXPECT_FALSE(screen->document()->extraTextFormatEnabled());
  EXPECT_EQ(restyles().size(), before);
}

TEST_F(ReadingScreenNavigation, AChosenTextEncodingRereadsTheTitleAndReloadsThePage) {
  auto book = open(record);
  ASSERT_TRUE(waitForLoad());
  std::size_t loads = engine().startedLoads();
  base::Notification chosen;
  chosen.name = "CHMEncodingDidChangeNotification";
  // The notification's payload is the chosen encoding as a 64-bit integer.
  chosen.payload = std::make_shared<std::int64_t>(static_cast<std::int64_t>(base::kWindowsCP1251StringEncoding));
  base::NotificationCenter::defaultCenter().post(chosen);
  // The document and the record both take the encoding, the title is read again and shown in the
  // detail label, and then the first chapter is loaded once more.
  EXPECT_EQ(book->userTextEncoding(), base::kWindowsCP1251StringEncoding);
  EXPECT_EQ(record->userTextEncoding(), static_cast<std::int64_t>(base::kWindowsCP1251StringEncoding));
  EXPECT_EQ(record->title(), book->title());
  EXPECT_EQ(screen->titleView()->detailTextLabel()->text(), book->title());
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(engine().startedLoads(), loads + 1);
  EXPECT_EQ(shownPath(), "/ch1.htm");
}

TEST_F(ReadingScreenNavigation, TheReadingPlaceIsSavedWhenTheBookIsLeftAndRestoredOnceWhenItOpens) {
  // Builds the answer the page gives when the screen asks for its position: title, text range,
  // rectangles and vertical offset.
  auto place = [](std::int64_t offset) {
    return base::Value(base::Dictionary{{"pageTitle", "Two"},
                                        {"domTextRange", base::Dictionary{{"content", "second"}}},
                                        {"boundingRects", base::Array{}},
                                        {"pageYOffset", offset}});
  };
  open(record);
  ASSERT_TRUE(waitForLoad());
  // At the first opening nothing is stored yet, so no position is restored.
  EXPECT_TRUE(calls("WPJWebViewAnnotator.restorePosition").empty());  // nothing stored yet
  engine().simulateNavigation({screen->document()->protocolURLForPath("/ch2.htm"), NavigationType::LinkActivated, true, true});
  ASSERT_TRUE(waitForLoad());
  firstElementInfo = place(120);

  // Leaving the book for another stores where reading stopped, by path.
  open(addRecord(emptyBook, "empty.chm"));
  auto stored = record->lastReadPosition();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->pagePath(), "/ch2.htm");
  EXPECT_EQ(stored->pageIndex(), -1);
  EXPECT_EQ(stored->pageYOffset(), 120);
  EXPECT_FALSE(WPJFMDataCenter::sharedCenter()->mainManagedObjectContext()->hasChanges());

  // Opening it again returns there, once.
  open(record);
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(shownPath(), "/ch2.htm");
  // Reopening restores the stored path and offset exactly once; turning to another page does not
  // restore again.
  auto restores = calls("WPJWebViewAnnotator.restorePosition");
  ASSERT_EQ(restores.size(), 1u);
  EXPECT_EQ(*restores[0][0].find("pageYOffset"), base::Value(120));
  EXPECT_EQ(*restores[0][0].find("pagePath"), base::Value("/ch2.htm"));
  screen->pageNavControl()->simulateTapOnSegment(0);
  ASSERT_TRUE(waitForLoad());
  EXPECT_EQ(calls("WPJWebViewAnnotator.restorePosition").size(), 1u);

  // Leaving the program, by its last window or by quitting, stores the place too.
  firstElementInfo = place(300);
  // Going to the background, and then quitting, each store the current page with the offset the
  // page reports at that moment.
  base::NotificationCenter::defaultCenter().post(ui::UIApplicationDidEnterBackgroundNotification);
  EXPECT_EQ(record->lastReadPosition()->pagePath(), "/ch1.htm");
  EXPECT_EQ(record->lastReadPosition()->pageYOffset(), 300);
  firstElementInfo = place(310);
  ui::Application::sharedApplication()->willTerminate();
  EXPECT_EQ(record->lastReadPosition()->pageYOffset(), 310);

  // A page that gives no answer leaves the stored place alone, and so does a deleted record.
  firstElementInfo.reset();
  screen->saveLastReadPosition();
  EXPECT_EQ(record->lastReadPosition()->pageYOffset(), 310);
  firstElementInfo = place(500);
  WPJFMDataCenter::sharedCenter()->mainManagedObjectContext()->deleteObject(record);
  screen->saveLastReadPosition();
  EXPECT_EQ(record->lastReadPosition()->pageYOffset(), 310);
}

}  // namespace
}  // namespace reading_testing
