/*
 * Builds the fixture shared by the list and panel tests. A small CHM book is generated once per
 * process and copied into the test home's Documents for each test. It is registered as a record in
 * the data center's main store and opened as the current document. Helpers insert highlights and
 * bookmarks into the main context without saving, and save() commits them and runs a turn.
 * TearDown clears the current document before the base teardown. Two free helpers wait for a
 * list's search and make fixed, ordered dates.
 */
#include "tests/reader/lists/reading_session.h"

#include "filelib/wpjfm_data_center.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/mail_compose.h"
#include "platform/ui/print_interaction_controller.h"
#include "reader/chm_reader_state.h"
#include "tests/engine/book_fixtures.h"

namespace fs = std::filesystem;

namespace lists_testing {

namespace {

// The range covers the whole content: node "0/1" and characters "0-N", where N is the byte size of
// the string, so "needle" gives "0-6".
std::shared_ptr<WPJDOMTextRange> markedText(const std::string& content) {
  auto range = std::make_shared<WPJDOMTextRange>();
  range->setNodeSerialization("0/1");
  range->setCharacterRangeSerialization("0-" + std::to_string(content.size()));
  range->setContent(content);
  return range;
}

}  // namespace

// Typing starts the list's search operation. Because ASSERT_TRUE returns from this void helper on
// failure, the caller goes on after a missing or unfinished operation, with only the recorded
// failure. The zero-length run gives the main loop one more pass, so that work queued as the
// operation finished is handled before the test reads the list.
void searchList(WPJTableViewControllerBase& list, const std::string& text) {
  list.searchController()->searchBar()->simulateTyping(text);
  auto operation = list.currentSearchOperation();
  ASSERT_TRUE(operation);
  ASSERT_TRUE(dispatch::RunLoop::main().runUntil([&] { return operation->isFinished(); }, 30));
  dispatch::RunLoop::main().runFor(0);
}

// The base moment is fixed at 1,700,000,000 seconds, so dates are stable across runs. For example,
// minutes = 5 gives 1,700,000,300 seconds, and a larger count is always later.
base::Date minutesAfterStart(int minutes) {
  return base::Date(std::chrono::seconds(1'700'000'000)) + std::chrono::minutes(minutes);
}

fs::path ReadingSession::book() {
  // The directory is allocated on the heap and never deleted, so the generated book stays in place
  // for every test in the process.
  static testing_support::TempDir* work = new testing_support::TempDir;
  // The lambda runs only on the first call; later calls return the same path without building
  // again.
  static const fs::path built = [] {
    auto page = [](const std::string& body) { return "<html><body><p>" + body + "</p></body></html>"; };
    // Four pages are written but only three are listed in the contents, so "loose.htm" is
    // reachable only by path.
    return book_fixtures::generateCHM(work->path(),
                                      {{"ch1.htm", page("one")}, {"ch2.htm", page("two")}, {"ch10.htm", page("ten")},
                                       {"loose.htm", page("loose")}},
                                      {{"Chapter One", "ch1.htm"}, {"Chapter Two", "ch2.htm"}, {"Chapter Ten", "ch10.htm"}});
  }();
  return built;
}

void ReadingSession::SetUp() {
  UITest::SetUp();
  ui::PrintInteractionController::setPrintingAvailable(false);
  ui::MailComposeViewController::setCanSendMailProbe([] { return false; });
  // copy_file with default options fails if the destination exists, so each test needs a fresh
  // Documents folder.
  fs::copy_file(book(), home.documents() / "book.chm");
  record = addRecord("book.chm");
  read(record, home.documents() / "book.chm");
}

// The global current document is cleared first, then the fixture's own reference. The record is
// released only after the base teardown.
void ReadingSession::TearDown() {
  CHMDocument::setCurrentDocument(nullptr);
  document.reset();
  UITest::TearDown();
  record.reset();
}

std::shared_ptr<store::Context> ReadingSession::context() const {
  return WPJFMDataCenter::sharedCenter()->mainManagedObjectContext();
}

void ReadingSession::read(const std::shared_ptr<CHMFile>& file, const fs::path& path) {
  // With a null record, no file is opened, and the current document becomes null.
  document = file ? CHMDocument::initWithFileURL(base::URL::fileURLWithPath(path.string())) : nullptr;
  if (document) CHMReaderState::setFile(*document, file);
  CHMDocument::setCurrentDocument(document);
}

std::shared_ptr<CHMFile> ReadingSession::addRecord(const std::string& filename) {
  auto url = base::URL::fileURLWithPath((home.documents() / filename).string());
  // The title and uid are both the filename. The cast yields null if the data center returns
  // something other than a CHMFile.
  auto file = std::dynamic_pointer_cast<CHMFile>(WPJFMDataCenter::sharedCenter()->addFileWithURL(
      url, CHMFile::kEntityName, {{"title", filename}, {"uid", filename}}, nullptr));
  // EXPECT_TRUE does not stop the test, so the record is returned even when the save fails.
  EXPECT_TRUE(context()->save());
  return file;
}

std::shared_ptr<CHMAnnotation> ReadingSession::addHighlight(const std::shared_ptr<CHMFile>& file, const std::string& pagePath,
                                                            const std::string& content, std::optional<std::string> note,
                                                            int type, int minutes) {
  auto highlight = std::dynamic_pointer_cast<CHMAnnotation>(context()->insertNewObjectForEntityForName(CHMAnnotation::kEntityName));
  // Ids come from the content, so two highlights with the same text get the same id.
  highlight->setId("H-" + content);
  highlight->setDate(minutesAfterStart(minutes));
  highlight->setPagePath(pagePath);
  highlight->setDomTextRange(markedText(content));
  highlight->setNote(std::move(note));
  // The type is narrowed to 16 bits.
  highlight->setType(static_cast<std::int16_t>(type));
  // With a null file, the object stays in the context without an owner. It is never saved here.
  if (file) file->addAnnotation(highlight);
  return highlight;
}

std::shared_ptr<CHMBookmark> ReadingSession::addBookmark(const std::shared_ptr<CHMFile>& file, const std::string& pagePath,
                                                         const std::string& content, int minutes) {
  auto bookmark = std::dynamic_pointer_cast<CHMBookmark>(context()->insertNewObjectForEntityForName(CHMBookmark::kEntityName));
  bookmark->setId("B-" + content);
  bookmark->setDate(minutesAfterStart(minutes));
  bookmark->setPagePath(pagePath);
  bookmark->setDomTextRange(markedText(content));
  if (file) file->addBookmark(bookmark);
  return bookmark;
}

// If save throws, the assertion returns before runTurn, so nothing queued by the save is run.
void ReadingSession::save() {
  ASSERT_NO_THROW(context()->save());
  runTurn();
}

}  // namespace lists_testing
