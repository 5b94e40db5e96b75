/*
 * Test fixture for the reading screen. Once per suite it builds two CHM books in a temp directory.
 * Before each test it records the main book in the library, puts a document-less screen in a
 * navigation stack inside a shown window, and logs every URL the application is asked to open
 * instead of opening it. The environment makes each web view's engine through makeEngine, which
 * answers the page's scripts from test fields and keeps a pointer to the engine. waitForLoad,
 * shownPath and calls read that engine.
 */
#include "tests/reader/screen/reading_screen.h"

#include "filelib/wpjfm_data_center.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/image.h"
#include "reader/chm_reader_state.h"
#include "tests/engine/book_fixtures.h"

namespace reading_testing {

namespace fs = std::filesystem;
using dispatch::RunLoop;
using testing_support::ScriptedEngine;

namespace {

std::string picture() {
  // Encodes a 2 by 2 image as PNG, so the book's picture entry holds real image bytes.
  auto png = ui::Image::imageWithPixels(2, 2, 1, std::vector<std::uint8_t>(16, 0x80))->PNGRepresentation();
  return std::string(png->begin(), png->end());
}

std::string page(const std::string& title, const std::string& body) {
  return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

}  // namespace

void ReadingScreenTest::SetUpTestSuite() {
  work = new testing_support::TempDir();
  std::string mht = book_fixtures::readFile(testing_support::sourceFixture("mht/page.mht"));
  book = book_fixtures::generateCHM(work->path() / "book",
                     {{"index.htm", page("Home", "<p>home</p><a href='ch1.htm'>one</a>")},
                      {"ch1.htm", page("One", "<p>first</p>")},
                      {"ch2.htm", page("Two", "<p id='part'>second</p>")},
                      {"docs/page.mht", mht},
                      {"ch3.htm", page("Three", "<p>third</p>")},
                      {"loose.htm", page("Loose", "<p>loose</p>")},
                      {"pic.JPG", picture()}},
                     {{"Chapter One", "ch1.htm"}, {"Chapter Two", "ch2.htm"}, {"MHT Page", "docs/page.mht"},
                      {"Chapter Three", "ch3.htm#top"}});
  // A book of one page with an empty contents list.
  emptyBook = book_fixtures::generateCHM(work->path() / "empty", {{"alone.htm", page("Alone", "<p>alone</p>")}}, {});
}

void ReadingScreenTest::TearDownTestSuite() { delete work; }

void ReadingScreenTest::SetUp() {
  UITest::SetUp();
  ui::Application::sharedApplication()->setURLOpener([this](const base::URL& url, std::function<void(bool)> done) {
    opened.push_back(url.absoluteString());
    done(true);
  });
  // Every test starts with the main book saved under the name "book.chm".
  record = addRecord(book, "book.chm");
  // The screen has no document until open() sets one.
  screen = CHMPageViewController::initWithCHMDocument(nullptr);
  stack = ui::NavigationController::initWithRootViewController(screen);
  window = showInWindow(stack);
}

std::unique_ptr<web::WebEngine> ReadingScreenTest::makeEngine() {
  // Any script with no answer registered below fails the test and names the script.
  auto engine = std::make_unique<ScriptedEngine>([](const std::string& s) { ADD_FAILURE() << "unexpected script " << s; });
  engine->answerScript("document.title", [this](const ScriptedEngine::Script&, web::ScriptCompletion done) {
    // The page's own <title>.
    const base::Data& bytes = engine_->pageData();
    std::string html(bytes.begin(), bytes.end());
    // Takes the text between the first "<title>" and "</title>" (7 characters skipped):
    // "<title>One</title>" gives "One". If either tag is missing the answer is "".
    auto open = html.find("<title>"), close = html.find("</title>");
    done(open == std::string::npos || close == std::string::npos ? base::Value("")
                                                                 : base::Value(html.substr(open + 7, close - open - 7)));
  });
  engine->answerFunction("WPJWebViewAnnotator.getFirstElementInfoInViewPort",
                         [this](const ScriptedEngine::Script&, web::ScriptCompletion done) { done(firstElementInfo); });
  engine->answerFunction("WPJWebViewAnnotator.restorePosition", std::nullopt);
  engine->answerFunction("WPJ.setStyleText", std::nullopt);
  engine->answerScript("window.getSelection().isCollapsed", [this](const ScriptedEngine::Script&, web::ScriptCompletion done) {
    // Reports the selection as not collapsed (0) when selectionActive is set, otherwise collapsed
    // (1).
    done(base::Value(selectionActive ? 0 : 1));
  });
  engine->answerScript("window.getSelection().removeAllRanges()", std::nullopt);
  // Always points at the newest engine, so the helpers follow the current web view. The load count
  // restarts at zero because a new engine counts its own loads from zero.
  engine_ = engine.get();
  settledLoads_ = 0;
  return engine;
}

void ReadingScreenTest::TearDown() {
  // Releases the screen, stack and window before the base class tears the UI down.
  screen.reset();
  stack.reset();
  window.reset();
  UITest::TearDown();
}

std::shared_ptr<CHMFile> ReadingScreenTest::addRecord(const fs::path& file, const std::string& filename) {
  // Overwrites any earlier copy, so adding the same filename again replaces the file.
  fs::copy_file(file, home.documents() / filename, fs::copy_options::overwrite_existing);
  auto url = base::URL::fileURLWithPath((home.documents() / filename).string());
  auto center = WPJFMDataCenter::sharedCenter();
  auto added = std::dynamic_pointer_cast<CHMFile>(
      center->addFileWithURL(url, CHMFile::kEntityName, {{"title", "Generated Book"}, {"uid", filename}}, nullptr));
  center->mainManagedObjectContext()->save();
  return added;
}

std::shared_ptr<CHMDocument> ReadingScreenTest::open(const std::shared_ptr<CHMFile>& file) {
  auto document = CHMDocument::initWithFileURL(*file->fileURL());
  EXPECT_TRUE(document);
  if (!document) return nullptr;
  // Links the document to the record before the screen is given it.
  CHMReaderState::setFile(*document, file);
  screen->setDocument(document);
  return document;
}

bool ReadingScreenTest::waitForLoad() {
  // Waits for a load newer than the last one seen. The mark only advances on success, so a
  // timed-out wait does not consume a later load. runTurn then lets queued follow-up work run.
  bool done = RunLoop::main().runUntil([&] { return engine_ && engine_->settledLoads() > settledLoads_; }, 10);
  if (done) settledLoads_ = engine_->settledLoads();
  runTurn();
  return done;
}

std::string ReadingScreenTest::shownPath() {
  auto url = screen->chmWebView() ? screen->chmWebView()->URL() : std::nullopt;
  return url ? url->path() : "";
}

std::vector<base::Array> ReadingScreenTest::calls(const std::string& function) {
  std::vector<base::Array> found;
  for (const auto& script : engine_->evaluatedScripts()) {
    // Scripts that don't parse as a function call are skipped.
    auto call = web::parseScriptCall(script);
    if (call && call->function == function) found.push_back(call->arguments);
  }
  return found;
}

}  // namespace reading_testing
