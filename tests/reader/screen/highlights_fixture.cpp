/*
 * Implements HighlightsTest's helpers on top of ReadingScreenTest. They open the first chapter
 * with the test's PageAnnotator installed, insert highlights and bookmarks on the book's record
 * through the data center's main context, fetch what is still stored, and drive the alert the
 * screen presents. addHighlight and addBookmark save before they return, so tests start from a
 * context with no pending changes. tapInAlert advances time so that a tapped action has run by the
 * time it returns.
 */
#include "tests/reader/screen/highlights_fixture.h"

#include "filelib/wpjfm_data_center.h"
#include "platform/ui/font.h"
#include "platform/ui/pasteboard.h"
#include "reader/preferences.h"

namespace reading_testing {

// Clears the shared pasteboard so that text copied in one test is not seen by the next, then runs
// the base teardown.
void HighlightsTest::TearDown() {
  ui::Pasteboard::generalPasteboard()->clear();
  ReadingScreenTest::TearDown();
}

void HighlightsTest::openPage() {
  // The annotator is installed after the book opens and before the wait, so it is in place to
  // answer the page's calls during the load.
  open(record);
  page.install(engine());
  ASSERT_TRUE(waitForLoad());
  ASSERT_EQ(shownPath(), "/ch1.htm");
}

std::shared_ptr<store::Context> HighlightsTest::context() { return WPJFMDataCenter::sharedCenter()->mainManagedObjectContext(); }

std::shared_ptr<CHMAnnotation> HighlightsTest::addHighlight(const std::string& id, int start, int end, int type,
                                                            const std::string& note,
                                                            std::chrono::system_clock::time_point date, const std::string& path) {
  auto h = std::dynamic_pointer_cast<CHMAnnotation>(context()->insertNewObjectForEntityForName(CHMAnnotation::kEntityName));
  h->setId(id);
  h->setType(static_cast<std::int16_t>(type));
  // An empty note leaves the note unset rather than storing an empty string.
  if (!note.empty()) h->setNote(note);
  h->setDate(date);
  h->setPagePath(path);
  // The range's text is "text " plus the id, which tests look for in sheets and on the pasteboard.
  h->setDomTextRange(range(start, end, "text " + id));
  record->addAnnotation(h);
  context()->save();
  return h;
}

std::shared_ptr<CHMBookmark> HighlightsTest::addBookmark(const std::string& id, int start, int end, const std::string& path) {
  auto b = std::dynamic_pointer_cast<CHMBookmark>(context()->insertNewObjectForEntityForName(CHMBookmark::kEntityName));
  b->setId(id);
  b->setDate(std::chrono::system_clock::now());
  b->setPagePath(path);
  b->setDomTextRange(range(start, end, "text " + id));
  record->addBookmark(b);
  context()->save();
  return b;
}

std::vector<std::shared_ptr<CHMAnnotation>> HighlightsTest::highlights() {
  std::vector<std::shared_ptr<CHMAnnotation>> found;
  for (const auto& o : context()->executeFetchRequest(store::FetchRequest::fetchRequestWithEntityName(CHMAnnotation::kEntityName)))
    if (auto h = std::dynamic_pointer_cast<CHMAnnotation>(o); h && !h->isDeleted()) found.push_back(h);
  return found;
}

std::vector<std::shared_ptr<CHMBookmark>> HighlightsTest::bookmarks() {
  std::vector<std::shared_ptr<CHMBookmark>> found;
  for (const auto& o : context()->executeFetchRequest(store::FetchRequest::fetchRequestWithEntityName(CHMBookmark::kEntityName)))
    if (auto b = std::dynamic_pointer_cast<CHMBookmark>(o); b && !b->isDeleted()) found.push_back(b);
  return found;
}

std::shared_ptr<ui::AlertController> HighlightsTest::presentedAlert() {
  return std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
}

bool HighlightsTest::tapInAlert(const std::string& title) {
  auto alert = presentedAlert();
  // Returns false when no alert is shown or the alert has no action with that title. Otherwise it
  // advances one second so the alert goes and its action runs.
  if (!alert || !alert->simulateTapActionWithTitle(title)) return false;
  advance(1);
  return true;
}

double HighlightsTest::bodyAscender() {
  CHMPreferences preferences;
  // Uses the system's preferred body size when the reader follows it, and the stored size
  // otherwise. An unset or unknown font name falls back to the system font at that size.
  double size = preferences.fontSizeFollowsSystem() ? ui::Font::preferredBodyFontSize() : preferences.fontSize();
  auto font = ui::Font::fontWithName(preferences.bodyFont().value_or(""), size);
  return (font ? font : ui::Font::systemFontOfSize(size))->ascender();
}

}  // namespace reading_testing
