// Pages whose names hold a blank or a "%" travel the whole way: from the contents to the page URL,
// the object read and its label, the spine index of the page shown, and the highlights stored on it.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/chm_document.h"
#include "filelib/wpjfm_data_center.h"
#include "platform/dispatch/run_loop.h"
#include "platform/store/fetch_request.h"
#include "tests/support/scripted_engine.h"
#include "toolkit/web/web_view_extensions.h"
#include "reader/chm_reader_state.h"
#include "reader/chm_records.h"
#include "reader/chm_web_view.h"
#include "tests/engine/book_fixtures.h"
#include "tests/reader/reader_environment.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using dispatch::RunLoop;

namespace {

struct BookScreen : CHMWebViewController {
  std::shared_ptr<CHMDocument> book;
  std::shared_ptr<CHMDocument> document() const override { return book; }
};

std::string pageText(const base::Data& d) { return std::string(d.begin(), d.end()); }

}  // namespace

TEST(PagePaths, NamesWithABlankOrAPercentSignWorkFromTheContentsToTheHighlights) {
  reader_testing::ReaderEnvironment environment(testing_support::EnvironmentOptions().withLibrary().withWebEngine([] {
    return std::make_unique<testing_support::ScriptedEngine>([](const std::string& s) { ADD_FAILURE() << "unexpected script " << s; });
  }), reader_testing::ReaderEnvironment::Defaults::Empty);
  const testing_support::TempHome& home = environment.home;
  RunLoop::main().useVirtualClockForTesting();

  // The contents file writes both names percent-encoded; "100%.htm" is a windows-1251 page without
  // a meta charset, so only the detector can label it.
  testing_support::TempDir work;
  book_fixtures::writeFile(work.path() / "cyr.txt", std::string(20, ' ') + "Съешь же ещё этих мягких французских булок, да выпей чаю. "
                                                    "Широкая электрификация южных губерний даст мощный толчок подъёму сельского хозяйства.");
  book_fixtures::convertFile(work.path() / "cyr.txt", "WINDOWS-1251");
  std::string cyrillic = book_fixtures::readFile(work.path() / "cyr.txt");
  fs::path chm = book_fixtures::generateCHM(work.path() / "book",
                                            {{"a b.htm", "<html><body><p>Blank page</p></body></html>"},
                                             {"100%.htm", "<html><body><p>" + cyrillic + "</p></body></html>"}},
                                            {{"Blank", "a%20b.htm"}, {"Percent", "100%25.htm"}});
  fs::copy_file(chm, home.documents() / "paths.chm");
  auto fileURL = base::URL::fileURLWithPath((home.documents() / "paths.chm").string());
  auto document = CHMDocument::initWithFileURL(fileURL);
  ASSERT_TRUE(document);
  ASSERT_TRUE(document->spine());
  const std::vector<std::string> spine = *document->spine();
  ASSERT_EQ(spine, (std::vector<std::string>{"/a b.htm", "/100%.htm"}));  // a CHM spine holds the names, decoded

  auto record = std::dynamic_pointer_cast<CHMFile>(WPJFMDataCenter::sharedCenter()->addFileWithURL(
      fileURL, CHMFile::kEntityName, {{"title", "Paths"}, {"uid", *document->uniqueID()}}, nullptr));
  ASSERT_TRUE(record);
  auto screen = std::make_shared<BookScreen>();
  screen->book = document;
  auto webView = CHMWebView::initWithController(screen);
  auto& engine = static_cast<testing_support::ScriptedEngine&>(webView->engine());

  struct Page {
    std::string encodedPath, contains, charset;
  };
  const Page pages[] = {{"/a%20b.htm", "Blank page", "US-ASCII"}, {"/100%25.htm", cyrillic, "windows-1251"}};
  for (std::size_t i = 0; i < spine.size(); ++i) {
    SCOPED_TRACE(spine[i]);
    // Every look-up agrees on the name, as written and encoded.
    for (const std::string& path : {spine[i], pages[i].encodedPath}) {
      EXPECT_TRUE(document->objectExistsOnPath(path)) << path;
      EXPECT_TRUE(document->rawDataWithObjectPath(path)) << path;
      EXPECT_EQ(*base::IANANameOfStringEncoding(document->bestMatchingEncodingForHTMLPath(path)), pages[i].charset) << path;
    }
    base::URL url = document->protocolURLForPath(spine[i]);
    EXPECT_EQ(url.percentEncodedPath(), pages[i].encodedPath);

    webView->loadRequest(url);
    RunLoop::main().runFor(0.01);
    ASSERT_TRUE(engine.pageResponse());
    EXPECT_EQ(engine.pageResponse()->textEncodingName, pages[i].charset);
    EXPECT_NE(pageText(engine.pageData()).find(pages[i].contains), std::string::npos);
    // The page shown is found in the spine by its URL path, compared as text.
    std::optional<std::string> shownPath = wpj_URLPath(*webView);
    EXPECT_EQ(std::find(spine.begin(), spine.end(), shownPath.value_or("")) - spine.begin(), static_cast<std::ptrdiff_t>(i));

    // A highlight stored on the page shown opens it again and is fetched for it.
    auto highlight = std::dynamic_pointer_cast<CHMAnnotation>(
        WPJFMDataCenter::sharedCenter()->mainManagedObjectContext()->insertNewObjectForEntityForName(CHMAnnotation::kEntityName));
    highlight->setId("highlight-" + std::to_string(i));
    highlight->setPagePath(shownPath);
    record->addAnnotation(highlight);
    ASSERT_TRUE(WPJFMDataCenter::sharedCenter()->mainManagedObjectContext()->save());
    auto again = CHMReaderState::pageURLForPagePosition(*document, *highlight);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, url);
    auto request = store::FetchRequest::fetchRequestWithEntityName(CHMAnnotation::kEntityName);
    request.predicate = store::Predicate::predicateWithFormat("file.uid = %@ AND pagePath = %@", {*record->uid(), again->path()});
    auto found = WPJFMDataCenter::sharedCenter()->mainManagedObjectContext()->executeFetchRequest(request);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front(), highlight);
  }
}
