// The reading screen opening a book: the start page, MHT pages, failures and the empty state.
#include <gtest/gtest.h>

#include "engine/chm_document.h"
#include "filelib/wpjfm_data_center.h"
#include "platform/ui/alert_controller.h"
#include "reader/chm_reader_state.h"
#include "tests/reader/screen/reading_screen.h"

namespace reading_testing {
namespace {

using ReadingScreenOpening = ReadingScreenTest;

// Builds a stored reading place from a page path and a spine index; the cases below pass -1 when
// only the path matters and an empty path when only the index does.
std::shared_ptr<CHMReadPosition> position(const std::optional<std::string>& path, std::int32_t index) {
  auto stored = std::make_shared<CHMReadPosition>();
  stored->setPagePath(path);
  stored->setPageIndex(index);
  return stored;
}

// Each case stores a place, opens the record, waits for the load, then checks the page, index,
// titles and navigation segments. Traces: an empty path with index 3 lands on `/ch3.htm` at 3;
// index 9 is past the three chapters, so `/ch1.htm` at 0 shows; `"blank"` and `/gone.htm` both
// fall to `/index.htm` with index -1.
TEST_F(ReadingScreenOpening, TheStartPageIsTheStoredPageElseTheHomePageElseTheStoredIndexElseTheFirstChapter) {
  struct Case {
    const char* label;
    std::shared_ptr<CHMReadPosition> stored;
    std::string path;
    std::int64_t index;
    std::string title;
  };
  const Case cases[] = {
      {"no stored place", nullptr, "/ch1.htm", 0, "Chapter One"},
      {"a stored page", position("/ch2.htm", -1), "/ch2.htm", 1, "Chapter Two"},
      {"a stored blank page", position("blank", -1), "/index.htm", -1, "Home"},
      {"a stored page the book no longer has", position("/gone.htm", -1), "/index.htm", -1, "Home"},
      {"a stored spine index without a page", position("", 3), "/ch3.htm", 3, "Chapter Three"},
      {"a stored spine index outside the spine", position("", 9), "/ch1.htm", 0, "Chapter One"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The same record and screen serve every case; the place is overwritten before each open so
    // the case controls where reading starts.
    record->setLastReadPosition(c.stored);
    open(record);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(shownPath(), c.path);
    EXPECT_EQ(screen->currentPageIndex(), c.index);
    EXPECT_EQ(screen->titleView()->textLabel()->text(), c.title);  // a page outside the contents: its own title
    EXPECT_EQ(screen->titleView()->detailTextLabel()->text(), "Generated Book");
    EXPECT_EQ(CHMDocument::currentDocument(), screen->document());
    // Once a page has loaded, the placeholder is detached from the screen.
    EXPECT_FALSE(screen->placeholder()->parentViewController());
    // Outside the spine there is no previous chapter, and the next one is the first.
    auto nav = screen->pageNavControl();
    // Previous is enabled only above index 0, and next only below the last chapter's index 3. So
    // `/ch3.htm` disables next, and the home page at -1 enables it.
    EXPECT_EQ(nav->isEnabledForSegmentAtIndex(0), c.index > 0);
    EXPECT_TRUE(nav->isEnabledForSegmentAtIndex(1));
    EXPECT_EQ(nav->isEnabledForSegmentAtIndex(2), c.index < 3);
  }
}

// An `.mht` place is checked before the load finishes, while the pulling view shows the long-task
// subtitle and loading indicator. After the load the document reports the archive available, the
// page sits at spine index 2, and the indicator is gone.
TEST_F(ReadingScreenOpening, AStoredMHTPageIsUnpackedBeforeItLoads) {
  record->setLastReadPosition(position("/docs/page.mht", -1));
  auto document = open(record);
  EXPECT_EQ(screen->pullingView()->subtitleLabel()->text(), "A long-time task...");
  EXPECT_TRUE(screen->pullingView()->showsLoading());
  EXPECT_EQ(screen->titleView()->textLabel()->text(), "MHT Page");
  ASSERT_TRUE(waitForLoad());
  EXPECT_TRUE(document->isMHTAvailableAtPath("/docs/page.mht"));
  EXPECT_EQ(shownPath(), "/docs/page.mht");
  EXPECT_EQ(screen->currentPageIndex(), 2);
  // Checks the loaded page bytes contain the expected text, with its accented letter kept as UTF-8
  // bytes.
  EXPECT_NE(std::string(engine().pageData().begin(), engine().pageData().end()).find("Caf\xC3\xA9 au lait"), std::string::npos);
  EXPECT_FALSE(screen->pullingView()->showsLoading());
}

TEST_F(ReadingScreenOpening, ABookWithoutPagesShowsTheFailurePlaceholderAndNoBookTheEmptyOne) {
  // Without a book: the navigation bar alone, and nothing to hide on a swipe.
  EXPECT_FALSE(stack->isNavigationBarHidden());
  EXPECT_TRUE(stack->isToolbarHidden());
  EXPECT_FALSE(stack->hidesBarsOnSwipe());

  // A book with no pages turns on hiding the bars on swipe at once. The failure placeholder
  // appears only after a run-loop turn, and no page load is started.
  open(addRecord(emptyBook, "empty.chm"));
  EXPECT_FALSE(stack->isNavigationBarHidden());
  EXPECT_TRUE(stack->hidesBarsOnSwipe());
  runTurn();
  auto placeholder = screen->placeholder();
  EXPECT_EQ(placeholder->parentViewController(), screen);
  EXPECT_EQ(placeholder->titleLabel()->text(), "Fail to load page");
  // `rfind` at position 0 checks the description starts with this text while allowing more after
  // it.
  EXPECT_EQ(placeholder->descriptionLabel()->text().rfind("Can't handle this document or path.", 0), 0u);
  EXPECT_EQ(engine().startedLoads(), 0u);
  EXPECT_EQ(screen->titleView()->detailTextLabel()->text(), "");

  // Leaving a book for none: its place is saved, and the engine has no current book.
  open(record);
  ASSERT_TRUE(waitForLoad());
  EXPECT_FALSE(placeholder->parentViewController());
  EXPECT_FALSE(stack->isToolbarHidden());
  EXPECT_EQ(stack->toolbar()->items(), screen->toolbarItems());
  // Sets the fixture's answer for the first visible element before leaving, so the saved place can
  // be read back as the shown chapter's path.
  firstElementInfo = base::Value(base::Dictionary{{"pageTitle", "One"}, {"pageYOffset", 40}});
  screen->setDocument(nullptr);
  EXPECT_EQ(record->lastReadPosition()->pagePath(), "/ch1.htm");
  EXPECT_FALSE(CHMDocument::currentDocument());
  EXPECT_EQ(placeholder->parentViewController(), screen);
  EXPECT_EQ(placeholder->titleLabel()->text(), "");
  EXPECT_EQ(placeholder->descriptionLabel()->text(), "");
  // Bar visibility changes with the bar transition, so the clock advances by its duration before
  // the bars are checked.
  advance(ui::NavigationController::kBarTransitionDuration);
  EXPECT_FALSE(stack->isNavigationBarHidden());
  EXPECT_TRUE(stack->isToolbarHidden());
  EXPECT_FALSE(stack->hidesBarsOnSwipe());
}

TEST_F(ReadingScreenOpening, APageThatFailsToLoadIsReportedAndTheScreenStaysUsable) {
  open(record);
  ASSERT_TRUE(waitForLoad());
  auto dead = screen->document()->protocolURLForPath("/missing.htm");
  // A link activation to a path the book lacks.
  engine().simulateNavigation({dead, web::NavigationType::LinkActivated, true, true, false});
  ASSERT_TRUE(waitForLoad());
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Error Occurred");
  EXPECT_EQ(alert->message(), "Fail to load a non-existent page");
  // After the failure the title is cleared and the pulling view says the load failed. The shown
  // path, index and segments stay those of the first chapter, so reading can continue.
  EXPECT_EQ(screen->titleView()->textLabel()->text(), "");
  EXPECT_EQ(screen->pullingView()->subtitleLabel()->text(), "Failed to load");
  EXPECT_EQ(shownPath(), "/ch1.htm");
  EXPECT_EQ(screen->currentPageIndex(), 0);
  EXPECT_FALSE(screen->pageNavControl()->isEnabledForSegmentAtIndex(0));
  EXPECT_TRUE(screen->pageNavControl()->isEnabledForSegmentAtIndex(2));
}

}  // namespace
}  // namespace reading_testing
