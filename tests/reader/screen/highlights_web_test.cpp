// Highlights on the reading screen in the real web engine: a selection highlighted and stored is
// marked again on the same text after a reload, and a selection across two highlights joins them
// in the page and in the store.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/chm_document.h"
#include "filelib/wpjfm_data_center.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/window.h"
#include "platform/web/script_call.h"
#include "reader/chm_page_view_controller.h"
#include "reader/chm_reader_state.h"
#include "reader/chm_records.h"
#include "tests/engine/book_fixtures.h"
#include "tests/reader/reader_environment.h"
#include "tests/support/deadline.h"
#include "tests/support/hosted_web_view.h"
#include "tests/support/temp_home.h"
#include "toolkit/web/web_view_extensions.h"

namespace {

namespace fs = std::filesystem;
using dispatch::RunLoop;

using testing_support::kDeadline;

// Each test gets a generated one-page book, copied into the temporary home's documents and
// registered as a record in the shared data center. The book is shown by a reading screen in a
// real window on the real web engine. The helpers below select text and read marks back by running
// scripts in the page.
class HighlightsWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second paragraph's bold run means a range there crosses element boundaries, so one
    // highlight can be marked in several pieces.
    auto book = book_fixtures::generateCHM(
        work.path() / "book",
        {{"page.htm", "<html><head><title>Page</title></head><body>"
                      "<p id='p1'>The quick brown fox jumps over the lazy dog.</p>"
                      "<p id='p2'>Pack my box with <b>five dozen</b> liquor jugs.</p></body></html>"}},
        {{"Page", "page.htm"}});
    // The record is registered from this copy, so its file URL points into the temporary home
    // rather than the work directory.
    fs::copy_file(book, home.documents() / "book.chm");
    auto center = WPJFMDataCenter::sharedCenter();
    record = std::dynamic_pointer_cast<CHMFile>(center->addFileWithURL(
        base::URL::fileURLWithPath((home.documents() / "book.chm").string()), CHMFile::kEntityName,
        {{"title", "Book"}, {"uid", "book.chm"}}, nullptr));
    // Saving here leaves the context with no pending changes, which highlight() relies on when it
    // waits for hasChanges to clear after a highlight's save.
    center->mainManagedObjectContext()->save();

    // The screen starts without a document; the document is set only after the screen is the
    // window's root.
    screen = CHMPageViewController::initWithCHMDocument(nullptr);
    window = ui::Window::initWithFrame({{0, 0}, {800, 600}});
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    auto document = CHMDocument::initWithFileURL(*record->fileURL());
    ASSERT_TRUE(document);
    // Ties the document to the stored record before the screen receives it.
    CHMReaderState::setFile(*document, record);
    screen->setDocument(document);
    testing_support::hostInPlainWindow(screen->chmWebView());
    // SetUp fails the test if the page has not loaded within the deadline.
    ASSERT_TRUE(waitForPage());
  }
  // Drops the screen before the window that roots it, so nothing carries over into the next test.
  void TearDown() override {
    screen.reset();
    window.reset();
  }

  // Runs the main run loop until done returns true or kDeadline passes, and returns false on
  // timeout.
  bool until(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, kDeadline); }
  // The page has loaded and the screen has taken it in (its title shows the page's).
  bool waitForPage() {
    // All three conditions are needed: a URL, no load in progress, and the title label showing
    // "Page" from the page's <title>.
    return until([&] {
      auto web = screen->chmWebView();
      return web->URL() && !web->isLoading() && screen->titleView()->textLabel()->text() == "Page";
    });
  }
  // Reloads the page and waits until the new one has been taken in.
  bool reload() {
    // Only the old page has this flag, so seeing it undefined proves the reloaded document is in
    // place, even before isLoading turns true; the script's true comes back as Value(1).
    eval("window.tomeletOldPage = true");
    screen->chmWebView()->reload();
    return until([&] { return eval("window.tomeletOldPage === undefined") == base::Value(1); }) && waitForPage();
  }
  std::optional<base::Value> eval(const std::string& script) { return evalJavaScript(*screen->chmWebView(), script); }
  void select(const std::string& id, int start, int end) {
    // Builds a range from character offsets s to e inside the element and makes it the only
    // selection, so annotateSelection sees exactly that text.
    eval(web::scriptCall("(function (id, s, e) { var r = WPJHighlighter.rangeOf(document.getElementById(id), s, e);"
                         " var sel = getSelection(); sel.removeAllRanges(); sel.addRange(r); })",
                         {id, start, end}));
  }
  // The page's marked text of the highlight, and the number of highlights marked in the page.
  std::string marksText(const std::string& id) {
    auto v = eval(web::scriptCall(
        "(function (id) { return WPJHighlighter.marksWithID(id).map(function (m) { return m.textContent; }).join(''); })", {id}));
    return v && v->string() ? *v->string() : "<none>";
  }
  std::size_t markedIDs() {
    // Counts distinct IDs of wpjannotation elements, so a highlight split into several marks
    // counts once; a missing or non-integer result counts as 0.
    auto v = eval("(function () { var ids = {}; Array.prototype.forEach.call(document.querySelectorAll('wpjannotation'),"
                  " function (m) { ids[m.id] = 1; }); return Object.keys(ids).length; })()");
    return v && v->integer() ? static_cast<std::size_t>(*v->integer()) : 0;
  }
  std::vector<std::shared_ptr<CHMAnnotation>> highlights() {
    // Fetches every stored highlight and skips those marked deleted, so a highlight joined away
    // but not yet purged is not counted.
    auto found = WPJFMDataCenter::sharedCenter()->mainManagedObjectContext()->executeFetchRequest(
        store::FetchRequest::fetchRequestWithEntityName(CHMAnnotation::kEntityName));
    std::vector<std::shared_ptr<CHMAnnotation>> out;
    for (const auto& o : found)
      if (auto h = std::dynamic_pointer_cast<CHMAnnotation>(o); h && !h->isDeleted()) out.push_back(h);
    return out;
  }
  // Returns null when the screen refuses the selection; otherwise returns the screen's selected
  // highlight once the queued save has run.
  std::shared_ptr<CHMAnnotation> highlight(const std::string& id, int start, int end) {
    select(id, start, end);
    if (!screen->annotateSelection()) return nullptr;
    // The save is queued: let it run.
    until([&] { return !WPJFMDataCenter::sharedCenter()->mainManagedObjectContext()->hasChanges(); });
    return screen->selectedAnnotation();
  }

  // Library, real web engine and a 17-point body font; home refers to this environment's temporary
  // home.
  reader_testing::ReaderEnvironment environment{
      testing_support::EnvironmentOptions().withLibrary().withWebEngine(testing_support::realWebEngine()).withBodyFontSize(17)};
  testing_support::TempHome& home = environment.home;
  testing_support::TempDir work;
  std::shared_ptr<CHMFile> record;
  std::shared_ptr<CHMPageViewController> screen;
  std::shared_ptr<ui::Window> window;
};

TEST_F(HighlightsWebTest, ASelectionHighlightedInThePageIsMarkedOnTheSameTextAfterAReload) {
  // In "Pack my box with five dozen liquor jugs." offset 5 is the "m", and offset 30 ends after
  // "li", so the range runs into and out of the bold run.
  auto across = highlight("p2", 5, 30);
  ASSERT_TRUE(across);
  EXPECT_EQ(across->content(), "my box with five dozen li");
  EXPECT_EQ(across->pagePath(), "/page.htm");
  // Offsets 4 to 9 in "The quick brown fox…" cover "quick".
  auto word = highlight("p1", 4, 9);
  ASSERT_TRUE(word);
  EXPECT_EQ(word->content(), "quick");
  EXPECT_EQ(marksText(*word->id()), "quick");

  ASSERT_TRUE(reload());
  // After the reload the marks are laid again from the store, and not necessarily at once, hence
  // the wait.
  ASSERT_TRUE(until([&] { return markedIDs() == 2; })) << markedIDs();
  EXPECT_EQ(marksText(*across->id()), "my box with five dozen li");
  EXPECT_EQ(marksText(*word->id()), "quick");
}

TEST_F(HighlightsWebTest, ASelectionAcrossTwoHighlightsJoinsThemInThePageAndInTheStore) {
  auto first = highlight("p1", 4, 9);    // "quick"
  // "The quick brown " is 16 characters, so 16 to 19 is "fox".
  auto second = highlight("p1", 16, 19);  // "fox"
  ASSERT_TRUE(first && second);
  std::string firstID = *first->id(), secondID = *second->id();
  // The second highlight carries the note, so the join must keep a note from the highlight whose
  // ID it drops.
  second->setNote("a note");
  WPJFMDataCenter::sharedCenter()->mainManagedObjectContext()->save();

  // The range 7 to 17 ("ck brown f") overlaps both highlights; the join covers their union, 4 to
  // 19, and keeps the first one's ID.
  auto joined = highlight("p1", 7, 17);
  ASSERT_TRUE(joined);
  EXPECT_EQ(*joined->id(), firstID);
  EXPECT_EQ(joined->content(), "quick brown fox");
  EXPECT_EQ(joined->note(), "a note");
  auto left = highlights();
  ASSERT_EQ(left.size(), 1u);
  ASSERT_TRUE(until([&] { return markedIDs() == 1; })) << markedIDs();
  EXPECT_EQ(marksText(firstID), "quick brown fox");
  EXPECT_EQ(marksText(secondID), "");

  ASSERT_TRUE(reload());
  ASSERT_TRUE(until([&] { return marksText(firstID) == "quick brown fox"; })) << marksText(firstID);
  // Its note gives it a mark in the margin.
  ASSERT_TRUE(until([&] { return screen->annotationNoteMarks().count(firstID) == 1; }));
}

}  // namespace
