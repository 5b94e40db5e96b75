/*
 * Checks how CHMWebView serves one compiled test book through its URL scheme: pages, pictures,
 * bundled assets and font files, each with the MIME type and text encoding it goes out under, and
 * the failure returned for anything it refuses. It also checks the viewport insets the view
 * derives from the page-margin and font-size preferences. Every test drives the view's
 * ScriptedEngine through fetch(), which turns the main run loop briefly so the answer is in place
 * before it is read. The book is compiled once per suite, and each test opens it anew.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/chm_document.h"
#include "platform/base/bundle.h"
#include "platform/base/user_defaults.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/font.h"
#include "tests/support/scripted_engine.h"
#include "reader/chm_web_view.h"
#include "reader/embeded_asset_manager.h"
#include "reader/external_font_manager.h"
#include "reader/preferences.h"
#include "tests/engine/book_fixtures.h"
#include "tests/reader/reader_environment.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using dispatch::RunLoop;

// Hands the web view whatever book a test puts in `book`, so a test can swap it for another book
// or set it to null and later requests see the change.
struct Screen : CHMWebViewController {
  std::shared_ptr<CHMDocument> book;
  std::shared_ptr<CHMDocument> document() const override { return book; }
};

class CHMWebViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Kept on the heap for the whole suite so the compiled file stays on disk across tests;
    // TearDownTestSuite deletes it, and that removes the folder.
    work = new testing_support::TempDir();
    fs::path folder = work->path() / "chm-web";
    fs::copy(testing_support::sourceFixture("reader/chm-web"), folder, fs::copy_options::recursive);
    // Re-encodes cyr.htm before compiling, so the chosen-encoding check later in this file has a
    // windows-1251 page to detect.
    book_fixtures::convertFile(folder / "cyr.htm", "WINDOWS-1251");
    chmFile = book_fixtures::compileCHM(folder);
  }
  static void TearDownTestSuite() { delete work; }

  void SetUp() override {
    RunLoop::main().useVirtualClockForTesting();
    screen = std::make_shared<Screen>();
    // A fresh document for each test, since tests change its user encoding or replace it outright.
    screen->book = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(chmFile.string()));
    ASSERT_TRUE(screen->book);
    webView = CHMWebView::initWithController(screen);
    host = *screen->book->encodedUniqueID();
  }

  // The environment's factory always builds a ScriptedEngine, which is what makes this downcast
  // hold.
  testing_support::ScriptedEngine& engine() { return static_cast<testing_support::ScriptedEngine&>(webView->engine()); }

  testing_support::ScriptedEngine::Fetch fetch(const std::string& url) {
    auto parsed = base::URL::URLWithString(url);
    EXPECT_TRUE(parsed) << url;
    if (!parsed) return {};
    auto result = engine().fetch(*parsed);
    // Lets the main loop run for ten milliseconds of its virtual clock so work the scheme handler
    // posts there is done before the result is dereferenced.
    RunLoop::main().runFor(0.01);
    return *result;
  }

  static inline testing_support::TempDir* work = nullptr;
  static inline fs::path chmFile;
  // Any script the view runs in the engine fails the test, so these tests only pass while serving
  // needs no script.
  reader_testing::ReaderEnvironment environment{testing_support::EnvironmentOptions().withWebEngine([] {
    return std::make_unique<testing_support::ScriptedEngine>([](const std::string& s) { ADD_FAILURE() << "unexpected script " << s; });
  }), reader_testing::ReaderEnvironment::Defaults::Empty};
  std::shared_ptr<Screen> screen;
  std::shared_ptr<CHMWebView> webView;
  std::string host;
};

std::string text(const base::Data& d) { return std::string(d.begin(), d.end()); }

TEST_F(CHMWebViewTest, AnswersTheSchemeByHostAndPath) {
  // A page goes out under the encoding the engine chooses for it (plain ASCII pages are detected as such).
  auto chosen = [&](const char* path) { return *base::IANANameOfStringEncoding(screen->book->bestMatchingEncodingForHTMLPath(path)); };
  // Confirms the converted page really is detected as windows-1251 before the table relies on it.
  ASSERT_EQ(chosen("/cyr.htm"), "windows-1251");
  struct Case {
    std::string url;
    // For a failing case the charset and contains fields are not checked.
    std::string MIMEType;  // empty: the request fails
    std::string charset;
    std::string contains;
  };
  const Case cases[] = {
      {"tomelet://" + host + "/index.htm", "text/html", chosen("/index.htm"), "Index page"},
      {"tomelet://" + host + "/a%20b.htm", "text/html", chosen("/a b.htm"), "a space in its name"},
      // Linked without encoding, the "?" starts a query: found through the raw rest of the URL.
      {"tomelet://" + host + "/what?.htm", "text/html", chosen("/what?.htm"), "question mark"},
      {"tomelet://" + host + "/cyr.htm", "text/html", "windows-1251", ""},
      {"tomelet://" + host + "/pic.gif", "application/octet-stream", "windows-1251", "GIF89a"},
      {"tomelet://" + host + "/drawing.svg", "image/svg+xml", "UTF-8", "<svg"},
      {"tomelet://" + host + "/missing.htm", "", "", ""},
      {"tomelet://404", "", "", ""},
      {"tomelet://another-book/index.htm", "", "", ""},
      {"tomelet://devided-assets/jquery-2.1.1.min.js", "application/octet-stream", "UTF-8", "jQuery v2.1.1"},
      {"tomelet://devided-assets/WPJWebViewAnnotatorResources.bundle/annotator.css", "application/octet-stream",
       "UTF-8", "wpjannotation.type5"},
      {"tomelet://devided-assets/missing.js", "", "", ""},
      {"tomelet://devided-assets/../../../etc/passwd", "", "", ""},
      {"tomelet://devided-assets/%2E%2E/%2E%2E/etc/passwd", "", "", ""},
      {"tomelet://devided-assets/WPJWebViewAnnotatorResources.bundle/%2E%2E/%2E%2E/CMakeCache.txt", "", "", ""},
      {"tomelet://devided-assets/embeded-asset/", "", "", ""},
      {"tomelet://devided-assets/embeded-asset/?url=" + base::percentEncode("file:///etc/passwd", "abcdefghijklmnopqrstuvwxyz"), "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto result = fetch(c.url);
    // Every refusal gives the same error: URL error domain, code 0, this description, and the
    // requested URL under the failing-URL key.
    if (c.MIMEType.empty()) {
      ASSERT_TRUE(result.error);
      EXPECT_EQ(result.error->domain, web::kURLErrorDomain);
      EXPECT_EQ(result.error->code, 0);
      EXPECT_EQ(result.error->localizedDescription(), "Fail to load a non-existent page");
      EXPECT_EQ(*result.error->userInfo[web::kURLErrorFailingURLErrorKey].string(), c.url);
      continue;
    }
    ASSERT_FALSE(result.error) << result.error->localizedDescription();
    ASSERT_TRUE(result.response);
    EXPECT_EQ(result.response->MIMEType, c.MIMEType);
    EXPECT_EQ(result.response->textEncodingName, c.charset);
    // The advertised length matches the bytes actually sent.
    EXPECT_EQ(result.response->expectedContentLength, static_cast<std::int64_t>(result.data.size()));
    EXPECT_NE(text(result.data).find(c.contains), std::string::npos);
    if (base::URL::URLWithString(c.url)->host() == "devided-assets") {
      // Bundled assets are kept in the shared cache under their URL string, so a repeat request
      // does not read the bundle again.
      EXPECT_EQ(CHMWebView::assetCache().objectForKey(c.url), result.data);  // the next request is served from memory
    }
  }
}

TEST_F(CHMWebViewTest, APageInAnEncodingTheWebCannotReadGoesOutTranscodedAsUTF8) {
  // HZ-GB-2312 is chosen here as an encoding the page cannot be labelled with, so the page is
  // transcoded and labelled UTF-8 instead.
  screen->book->setUserTextEncoding(base::stringEncodingFromIANAName("HZ-GB-2312"));
  auto result = fetch("tomelet://" + host + "/index.htm");
  ASSERT_TRUE(result.response);
  EXPECT_EQ(result.response->textEncodingName, "UTF-8");
  EXPECT_NE(text(result.data).find("Index page"), std::string::npos);
  // Pictures keep the book's own label.
  EXPECT_EQ(fetch("tomelet://" + host + "/pic.gif").response->textEncodingName, "windows-1251");
}

TEST_F(CHMWebViewTest, AnEPUBPageGoesOutAsUTF8) {
  testing_support::TempDir epubWork;
  fs::path folder = book_fixtures::copySource("epub-basic", epubWork.path());
  fs::path epub = book_fixtures::zipEPUB(folder, epubWork.path() / "book.epub");
  // Replaces the CHM with a zipped EPUB; its first spine entry is fetched through the URL the
  // document builds for it.
  screen->book = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(epub.string()));
  ASSERT_TRUE(screen->book && screen->book->spine() && !screen->book->spine()->empty());
  std::string page = screen->book->spine()->front();
  auto result = fetch(screen->book->protocolURLForPath(page).absoluteString());
  ASSERT_TRUE(result.response);
  EXPECT_EQ(result.response->MIMEType, "text/html");
  EXPECT_EQ(result.response->textEncodingName, "UTF-8");
}

TEST_F(CHMWebViewTest, WithoutADocumentEveryBookRequestFails) {
  // With no document, requests for book pages fail but bundled assets under devided-assets are
  // still served.
  screen->book = nullptr;
  EXPECT_TRUE(fetch("tomelet://" + host + "/index.htm").error);
  EXPECT_FALSE(fetch("tomelet://devided-assets/tomelet.css").error);
}

TEST_F(CHMWebViewTest, EmbeddedAssetsServeOnlyTheFontRegistrysFiles) {
  auto fonts = CHMExternalFontManager::shared()->externalFonts();
  ASSERT_FALSE(fonts.empty());
  // Takes the first file of the first family the font registry lists; its bytes must arrive whole.
  const base::URL& font = fonts.begin()->second.front().fileURL;
  auto result = fetch(CHMEmbededAssetManager::assetURLStringForFileURL(font));
  ASSERT_FALSE(result.error);
  EXPECT_EQ(result.data.size(), fs::file_size(font.path()));
  // A file beside it that the registry does not know is refused.
  testing_support::TempDir other;
  book_fixtures::writeFile(other.path() / "secret.ttf", "not a font");
  // Same route and same folder kind, but a file unknown to the registry is refused.
  auto refused = fetch(CHMEmbededAssetManager::assetURLStringForFileURL(base::URL::fileURLWithPath((other.path() / "secret.ttf").string())));
  EXPECT_TRUE(refused.error);
}

TEST_F(CHMWebViewTest, ViewportInsetsFollowPageMarginsAndOnlyWidthChanges) {
  CHMPreferences preferences;
  // Fixed font size 16 and margins 0: at 1024 wide the insets come out 16 above and below and 192
  // at each side, and at 320 wide all four sides are 16.
  preferences.setFontSizeFollowsSystem(false);
  preferences.setFontSize(16);
  preferences.setPageMargins(0);
  webView->setFrame({{0, 0}, {1024, 768}});
  EXPECT_EQ(engine().maximumViewportInset(), (ui::EdgeInsets{16, 192, 16, 192}));
  EXPECT_EQ(webView->maximumViewportInset(), (ui::EdgeInsets{16, 192, 16, 192}));
  webView->setFrame({{0, 0}, {320, 768}});
  EXPECT_EQ(engine().maximumViewportInset(), (ui::EdgeInsets{16, 16, 16, 16}));
  preferences.setPageMargins(3);
  // A change of height alone does not push new insets, so the margin change of 3 only shows once
  // updateViewPort is called, giving 15 above and below and 9.6 at each side.
  webView->setFrame({{0, 0}, {320, 500}});  // height only: no update
  EXPECT_EQ(engine().maximumViewportInset(), (ui::EdgeInsets{16, 16, 16, 16}));
  webView->updateViewPort();
  EXPECT_EQ(engine().maximumViewportInset(), (ui::EdgeInsets{15, 9.6, 15, 9.6}));
  // With the size following the system at 20 points, a 1000-wide frame gets 100 at each side.
  ui::Font::setPreferredBodyFontSizeForTesting(20);
  preferences.setFontSizeFollowsSystem(true);
  preferences.setPageMargins(0);
  webView->setFrame({{0, 0}, {1000, 500}});
  EXPECT_EQ(engine().maximumViewportInset(), (ui::EdgeInsets{16, 100, 16, 100}));
  ui::Font::setPreferredBodyFontSizeForTesting(std::nullopt);

  // Static mapping at 1000 by 1000 with font 16: margins 2 and 4 give 15 and 60 on every side,
  // while 1, 5 and -1 give zero insets; only top and left are compared.
  const std::pair<std::int64_t, ui::EdgeInsets> table[] = {
      {1, {}}, {2, {15, 15, 15, 15}}, {4, {60, 60, 60, 60}}, {5, {}}, {-1, {}}};
  for (const auto& [margins, insets] : table) {
    ui::EdgeInsets got = CHMWebView::viewportInsetsForPageMargins(margins, {1000, 1000}, 16);
    EXPECT_NEAR(got.top, insets.top, 1e-9) << margins;
    EXPECT_NEAR(got.left, insets.left, 1e-9) << margins;
  }
}

}  // namespace
