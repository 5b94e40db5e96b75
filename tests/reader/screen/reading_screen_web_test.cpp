// The reading screen in the real web engine: books open with the reader's style and scripts in
// their pages, Japanese is set vertically in real glyphs, Arabic stays horizontal and right to
// left, a dark preference restyles the page that is shown, a whole-book search hit becomes the
// current match of the page's find even where hidden text holds the term before it, and a text
// encoding chosen from the reading options rereads the shown page in it.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/chm_document.h"
#include "platform/dispatch/run_loop.h"
#include "platform/gtk/webkit_engine.h"
#include "platform/ui/font.h"
#include "platform/ui/image.h"
#include "platform/ui/window.h"
#include "platform/web/script_call.h"
#include "engine/chm_toc_item.h"
#include "platform/ui/navigation_controller.h"
#include "reader/chm_encoding_list_view_controller.h"
#include "reader/chm_page_view_controller.h"
#include "reader/chm_reading_options_controller.h"
#include "reader/chm_search_view_controller.h"
#include "reader/preferences.h"
#include "tests/engine/book_fixtures.h"
#include "tests/engine/epub_forge.h"
#include "tests/reader/reader_environment.h"
#include "tests/support/deadline.h"
#include "tests/support/hosted_web_view.h"
#include "tests/support/temp_home.h"
#include "tests/support/value_printer.h"
#include "toolkit/web/web_view_extensions.h"

namespace {

using base::Value;
using dispatch::RunLoop;

using testing_support::kDeadline;

class ReadingScreenWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen = CHMPageViewController::initWithCHMDocument(nullptr);
    window = ui::Window::initWithFrame({{0, 0}, {800, 600}});
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    screen.reset();
    window.reset();
  }

  bool until(const std::function<bool()>& done) { return RunLoop::main().runUntil(done, kDeadline); }

  // Opens the shared fixture on the screen, shows its page and waits until the screen has taken
  // it in (the title shows the page's, not "Loading...").
  std::shared_ptr<CHMDocument> open(const std::string& fixture) { return openFile(testing_support::sharedFixture(fixture)); }
  std::shared_ptr<CHMDocument> openFile(const std::filesystem::path& file) {
    auto book = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(file.string()));
    EXPECT_TRUE(book) << file;
    if (!book) return nullptr;
    screen->setDocument(book);
    testing_support::hostInPlainWindow(screen->chmWebView());
    EXPECT_TRUE(until([&] { return pageShown(); })) << file << " did not load";
    return book;
  }
  // A generated book of one page, opened on the screen.
  std::shared_ptr<CHMDocument> openPage(const book_fixtures::Files& page) {
    return openFile(book_fixtures::generateCHM(work.path() / "book", page, {{"Page", page.front().first}}));
  }
  bool pageShown() {
    auto web = screen->chmWebView();
    const std::string& title = screen->titleView()->textLabel()->text();
    return web->URL() && !web->isLoading() && !title.empty() && title != "Loading...";
  }
  std::optional<Value> eval(const std::string& script) { return evalJavaScript(*screen->chmWebView(), script); }
  Value text(const std::string& script) { return eval(script).value_or(Value("<no answer>")); }
  // The computed value of a property of the first element that matches the selector.
  Value computed(const std::string& selector, const std::string& property) {
    return text(web::scriptCall("(function (s, p) { var e = document.querySelector(s); return e ? getComputedStyle(e)[p] : '<none>'; })",
                                {selector, property}));
  }

  reader_testing::ReaderEnvironment environment{
      testing_support::EnvironmentOptions().withWebEngine(testing_support::realWebEngine()).withBodyFontSize(17)};
  testing_support::TempDir work;
  std::shared_ptr<CHMPageViewController> screen;
  std::shared_ptr<ui::Window> window;
};

TEST_F(ReadingScreenWebTest, ACHMBookOpensAtItsHomePageWithTheReadersStyleAndScripts) {
  auto book = open("putty.chm");
  ASSERT_TRUE(book);
  EXPECT_EQ(screen->chmWebView()->URL()->path(), book->homePath());
  EXPECT_EQ(text("typeof WPJWebViewAnnotator + ' ' + typeof rangy + ' ' + typeof jQuery + ' ' + typeof WPJ.setStyleText"),
            Value("object object function function"));
  // The annotator's style sheet colours highlights.
  EXPECT_EQ(text("(function () { var mark = document.createElement('wpjannotation'); mark.className = 'type1';"
                 " document.body.appendChild(mark); var colour = getComputedStyle(mark).backgroundColor;"
                 " mark.remove(); return colour; })()"),
            Value("rgb(159, 208, 252)"));
  EXPECT_EQ(computed("body", "fontSize"), Value("17px"));
  EXPECT_EQ(computed("body", "lineHeight"), Value("25.5px"));
}

// One web view serves book after book; the next book's page starts as clean as in a new view.
TEST_F(ReadingScreenWebTest, ABookOpenedAfterAnotherStartsOnACleanPage) {
  ASSERT_TRUE(open("putty.chm"));
  auto web = screen->chmWebView();
  auto& engine = static_cast<gtk::WebKitEngine&>(web->engine());
  // In the first book: a second page in the history, a script's state, a mark, a selection, find
  // marks, zoom, the page scrolled.
  screen->loadPageAtIndex(1);
  ASSERT_TRUE(until([&] { return pageShown() && screen->currentPageIndex() == 1; }));
  ASSERT_TRUE(web->canGoBack());
  EXPECT_EQ(text("window.leftOver = 'first book';"
                 " var mark = document.createElement('wpjannotation'); mark.textContent = 'mark'; document.body.prepend(mark);"
                 " var range = document.createRange(); range.selectNodeContents(document.body);"
                 " getSelection().addRange(range); getSelection().toString().length > 0"),
            Value(1));
  web->findInteraction()->setSearchText("PuTTY");
  web->findInteraction()->presentFindNavigatorShowingReplace(false);
  ASSERT_TRUE(until([&] { return web->findInteraction()->answeredFinds() > 0; }));
  engine.setZoomLevel(2);
  ASSERT_TRUE(until([&] {
    eval("window.scrollTo(0, document.documentElement.scrollHeight)");
    return web->scrollView()->contentOffset().y > 0;
  }));

  // The second book holds the first one's search term too.
  ASSERT_TRUE(openFile(book_fixtures::generateCHM(work.path() / "second",
                                                  {{"one.htm", "<html><body><p>PuTTY, page one</p></body></html>"},
                                                   {"two.htm", "<html><body><p>PuTTY, page two</p></body></html>"}},
                                                  {{"One", "one.htm"}, {"Two", "two.htm"}})));
  EXPECT_EQ(screen->chmWebView(), web);
  EXPECT_EQ(text("typeof window.leftOver"), Value("undefined"));
  EXPECT_EQ(text("document.querySelectorAll('wpjannotation').length"), Value(0));
  EXPECT_EQ(text("getSelection().toString()"), Value(""));
  EXPECT_EQ(text("window.scrollY"), Value(0));
  EXPECT_LE(web->scrollView()->contentOffset().y, 0);
  EXPECT_DOUBLE_EQ(engine.zoomLevel(), 1);
  EXPECT_FALSE(web->findInteraction()->isFindNavigatorVisible());
  EXPECT_EQ(web->findInteraction()->searchText(), "");
  bool found = true;
  engine.findNext(false, [&](bool answer) { found = answer; });
  ASSERT_TRUE(until([&] { return !found; }));  // no search of the first book to go on with
  // Its history starts with its own first page: the first book's pages are out of reach.
  EXPECT_FALSE(web->canGoBack());
  EXPECT_FALSE(web->canGoForward());
  screen->loadPageAtIndex(1);
  ASSERT_TRUE(until([&] { return pageShown() && screen->currentPageIndex() == 1; }));
  ASSERT_TRUE(web->canGoBack());
  web->goBack();
  ASSERT_TRUE(until([&] { return pageShown() && screen->currentPageIndex() == 0; }));
  EXPECT_EQ(web->URL()->host(), screen->document()->uniqueID());
  EXPECT_FALSE(web->canGoBack());
}

TEST_F(ReadingScreenWebTest, JapaneseIsSetVerticallyInAnInstalledCJKFontWhereTheBooksOwnFontHasNoGlyph) {
  std::vector<Value> cjk;
  for (const auto& family : ui::Font::familyNames())
    if (family.find("CJK") != std::string::npos) cjk.emplace_back(family);
  ASSERT_FALSE(cjk.empty()) << "no CJK font is installed";
  auto book = open("kusamakura.epub");
  ASSERT_TRUE(book);
  // The first page is the cover; the novel's first chapter is the third.
  screen->loadPageAtIndex(2);
  ASSERT_TRUE(until([&] { return !screen->chmWebView()->isLoading() && text("document.title") == Value("一"); }));
  EXPECT_EQ(computed("body", "writingMode"), Value("vertical-rl"));
  EXPECT_EQ(computed("body", "fontSize"), Value("25.5px"));  // vertical writing is set larger
  ASSERT_TRUE(until([&] { return text("document.fonts.status") == Value("loaded"); }));

  // "山" is outside the range of the book's embedded font ("foobar", U+2013 to U+2016): the page draws
  // it exactly as one of the installed CJK families does (a missing glyph's box would match none).
  Value drawnBy = text(web::scriptCall(
      "(function (character, families) {"
      "  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), node;"
      "  while ((node = walker.nextNode()) && node.data.indexOf(character) < 0) {}"
      "  if (!node) return ['<no such character in the page>'];"
      "  var parent = node.parentNode, stack = getComputedStyle(parent).fontFamily;"
      "  function ink(family) {"
      "    var canvas = document.createElement('canvas'); canvas.width = canvas.height = 64; parent.appendChild(canvas);"
      "    var context = canvas.getContext('2d'); context.font = '40px ' + family;"
      "    context.fillText(character, 8, 48);"
      "    var pixels = Array.prototype.join.call(context.getImageData(0, 0, 64, 64).data, '');"
      "    parent.removeChild(canvas); return pixels;"
      "  }"
      "  var shown = ink(stack);"
      "  return families.filter(function (f) { return ink('\"' + f + '\"') === shown; });"
      "})",
      {"山", Value(cjk)}));
  ASSERT_TRUE(drawnBy.array()) << drawnBy.toJSON();
  EXPECT_FALSE(drawnBy.array()->empty()) << "the character is drawn by no installed CJK family";
  for (const auto& family : *drawnBy.array()) EXPECT_NE(family.string()->find("CJK"), std::string::npos) << drawnBy.toJSON();
}

TEST_F(ReadingScreenWebTest, ArabicStaysHorizontalAndRightToLeft) {
  auto book = open("regime-anticancer-arabic.epub");
  ASSERT_TRUE(book);
  EXPECT_TRUE(book->isRTLMode());
  screen->loadPageAtIndex(2);
  ASSERT_TRUE(until([&] { return !screen->chmWebView()->isLoading() && screen->currentPageIndex() == 2 &&
                                 text("document.querySelectorAll('p').length") != Value(0); }));
  EXPECT_EQ(computed("body", "writingMode"), Value("horizontal-tb"));
  EXPECT_EQ(computed("p", "direction"), Value("rtl"));
  EXPECT_EQ(computed("body", "fontSize"), Value("17px"));
  // Lines start at the right edge.
  EXPECT_EQ(text("(function () { var p = document.querySelector('p'), r = document.createRange(); r.selectNodeContents(p);"
                 " var line = r.getClientRects()[0], box = p.getBoundingClientRect();"
                 " return Math.abs(line.right - box.right) < 2 && line.left > box.left; })()"),
            Value(1));
}

TEST_F(ReadingScreenWebTest, ADarkPreferenceRestylesTheShownPageWithoutReloadingIt) {
  ASSERT_TRUE(open("putty.chm"));
  eval("window.tomeletMarker = 'kept'");
  EXPECT_NE(computed("body", "backgroundColor"), Value("rgb(30, 37, 46)"));
  CHMPreferences().setUserInterfaceStyle(2);
  ASSERT_TRUE(until([&] { return computed("body", "backgroundColor") == Value("rgb(30, 37, 46)"); }))
      << computed("body", "backgroundColor").toJSON();
  EXPECT_EQ(computed("p", "color"), Value("rgb(160, 167, 190)"));
  EXPECT_EQ(text("window.tomeletMarker"), Value("kept"));
}

TEST_F(ReadingScreenWebTest, ASearchHitAfterHiddenOccurrencesBecomesTheCurrentMatch) {
  // The book's search counts "needle" six times: hidden, in noscript, first, split by markup, the
  // chosen one and the last. The page renders four of them; the chosen hit is the third rendered.
  auto document = openPage({{"hits.htm",
                         "<html><head><title>Hits</title></head><body>"
                         "<div style='display:none'>a hidden needle</div>"
                         "<noscript>a needle for no script</noscript>"
                         "<p id='first'>the first needle</p>"
                         "<p id='split'>a nee<b>dle</b> split by markup</p>"
                         "<p id='chosen'>the chosen needle</p>"
                         "<p id='last'>the last needle</p>"
                         "</body></html>"}});
  ASSERT_TRUE(document);
  screen->searchControl()->setSelectedSegmentIndex(1);
  screen->search(screen->searchControl());
  auto stack = std::dynamic_pointer_cast<ui::NavigationController>(screen->presentedViewController());
  ASSERT_TRUE(stack);
  auto panel = std::dynamic_pointer_cast<CHMSearchViewController>(stack->viewControllers().front());
  ASSERT_TRUE(panel);
  panel->loadViewIfNeeded();
  CHMSearchResult hit;
  hit.term = "Needle";
  auto item = document->TOCItemAtRelativePath("/hits.htm");
  ASSERT_TRUE(item);
  panel->didSelectSearchResultHandler()(*panel, *panel->tableView(), base::IndexPath{0, 4}, item, hit);

  auto find = screen->chmWebView()->findInteraction();
  ASSERT_TRUE(find);
  // The search and two moves.
  ASSERT_TRUE(until([&] { return find->answeredFinds() >= 3; })) << find->answeredFinds();
  EXPECT_EQ(text("(function () { var s = window.getSelection(); return s.rangeCount ? s.anchorNode.parentNode.id + ': ' + s.toString() : ''; })()"),
            Value("chosen: needle"));
  EXPECT_EQ(find->answeredFinds(), 3u);
  EXPECT_TRUE(find->isFindNavigatorVisible());
  EXPECT_EQ(find->searchText(), "Needle");
}

TEST_F(ReadingScreenWebTest, ChoosingWindows1251RereadsAPageWhoseBookSaysOtherwise) {
  // The page's bytes are Cyrillic in windows-1251; the book's language and the page's own charset say
  // Western, and so does the detector for so short a text.
  std::filesystem::path source = work.path() / "cyrillic.htm";
  book_fixtures::writeFile(source, "<html><head><meta charset='windows-1252'><title>Page</title></head>"
                                   "<body><p id='text'>Жук</p></body></html>");
  book_fixtures::convertFile(source, "WINDOWS-1251");
  auto document = openPage({{"page.htm", book_fixtures::readFile(source)}});
  ASSERT_TRUE(document);
  EXPECT_NE(text("document.getElementById('text').textContent"), Value("Жук"));

  // Reading options, Text Encoding, "Cyrillic (Windows)".
  screen->showReadingOptions(screen->toolbarItems().back());
  auto stack = std::dynamic_pointer_cast<ui::NavigationController>(screen->presentedViewController());
  ASSERT_TRUE(stack);
  auto options = std::dynamic_pointer_cast<CHMReadingOptionsController>(stack->viewControllers().front());
  ASSERT_TRUE(options);
  options->tableView()->simulateTapRowAtIndexPath({2, 0});
  until([&] { return stack->viewControllers().size() == 2; });
  auto list = std::dynamic_pointer_cast<CHMEncodingListViewController>(stack->topViewController());
  ASSERT_TRUE(list);
  const base::IndexPath cyrillic{9, 3};
  list->tableView()->scrollToRowAtIndexPath(cyrillic, ui::TableViewScrollPosition::None, false);
  ASSERT_TRUE(until([&] { return list->tableView()->cellForRowAtIndexPath(cyrillic) != nullptr; }));
  ASSERT_EQ(list->tableView()->cellForRowAtIndexPath(cyrillic)->textLabel()->text(), "Cyrillic (Windows)");
  list->tableView()->simulateTapRowAtIndexPath(cyrillic);

  ASSERT_TRUE(until([&] { return pageShown() && text("document.getElementById('text').textContent") == Value("Жук"); }))
      << text("document.getElementById('text').textContent").toJSON();
  EXPECT_EQ(document->userTextEncoding(), base::kWindowsCP1251StringEncoding);
}

// Names as books hold them: each kind of name reaches its page from the spine and from the contents,
// by a link of another page as its author wrote it (raw wherever a browser takes it), and its
// picture is drawn. A CHM book's names ignore case, so a link in other case reaches the page too.
TEST_F(ReadingScreenWebTest, EveryKindOfNameReachesItsPageAndPictureByEveryRoute) {
  struct Name {
    std::string kind, page, picture;
    // As a link of a page writes them; as the contents and the package write the page.
    std::string pageLink, pictureLink, listed;
    bool chmOnly = false;
  };
  const std::string nfc = "caf\xC3\xA9", nfd = "cafe\xCC\x81";
  const std::vector<Name> names = {
      {"blank", "a b.htm", "a b.png", "a b.htm", "a b.png", "a%20b.htm"},
      {"percent", "100%.htm", "50%off.png", "100%.htm", "50%off.png", "100%25.htm"},
      {"number sign", "a#b.htm", "a#b.png", "a%23b.htm", "a%23b.png", "a%23b.htm"},
      {"plus", "1+1.htm", "1+1.png", "1+1.htm", "1+1.png", "1+1.htm"},
      {"bar", "a|b.htm", "a|b.png", "a|b.htm", "a|b.png", "a%7Cb.htm"},
      {"NFC", nfc + ".htm", nfc + ".png", nfc + ".htm", nfc + ".png", "caf%C3%A9.htm"},
      {"NFD", nfd + ".htm", nfd + ".png", nfd + ".htm", nfd + ".png", "cafe%CC%81.htm"},
      {"other case", "Case.htm", "Case.png", "CASE.HTM", "cAsE.png", "case.htm", true},
  };
  auto png = ui::Image::imageWithPixels(2, 2, 1, std::vector<std::uint8_t>(16, 0x80))->PNGRepresentation();
  const std::string picture(png->begin(), png->end());
  // Pages in UTF-8, with text enough for the detector to tell.
  auto page = [](const std::string& marker, const std::string& body) {
    return "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" + marker + "</title></head><body><p id=\"marker\">" +
           marker + "</p><p>Grüße aus Köln — naïve Gäste, déjà vu, façade, smörgåsbord.</p>" + body + "</body></html>";
  };

  for (bool epub : {false, true}) {
    std::vector<Name> rows;
    for (const auto& name : names)
      if (!epub || !name.chmOnly) rows.push_back(name);
    std::string links;
    for (std::size_t i = 0; i < rows.size(); ++i)
      links += "<a id=\"link" + std::to_string(i) + "\" href=\"" + rows[i].pageLink + "\">" + rows[i].kind + "</a>";
    book_fixtures::Files files{{"index.htm", page("index", links)}}, contents{{"Index", "index.htm"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
      files.push_back({rows[i].page, page("page " + std::to_string(i), "<img src=\"" + rows[i].pictureLink + "\"/>")});
      files.push_back({rows[i].picture, picture});
      contents.push_back({"Entry " + std::to_string(i), rows[i].listed});
    }
    std::filesystem::path file;
    if (epub) {
      epub_forge::EPUBParts parts;
      parts.manifest = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>";
      parts.spine = parts.navPoints = "";
      for (std::size_t i = 0; i < contents.size(); ++i) {
        std::string id = "p" + std::to_string(i);
        parts.manifest += "<item id=\"" + id + "\" href=\"" + contents[i].second + "\" media-type=\"application/xhtml+xml\"/>";
        parts.spine += "<itemref idref=\"" + id + "\"/>";
        parts.navPoints += "<navPoint id=\"" + id + "\" playOrder=\"" + std::to_string(i + 1) + "\"><navLabel><text>" +
                           contents[i].first + "</text></navLabel><content src=\"" + contents[i].second + "\"/></navPoint>";
      }
      parts.pages = files;
      file = work.path() / "names.epub";
      archive_fixtures::writeRawZip(file, parts.entries());
    } else {
      file = book_fixtures::generateCHM(work.path() / "names", files, contents);
    }
    auto book = openFile(file);
    ASSERT_TRUE(book && book->spine()) << file;
    ASSERT_EQ(book->spine()->size(), contents.size()) << file;
    auto entries = book->rootTOCItem()->allExpandedChildren();
    ASSERT_EQ(entries.size(), contents.size()) << file;

    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE((epub ? "EPUB, " : "CHM, ") + rows[i].kind);
      const std::int64_t index = static_cast<std::int64_t>(i) + 1;
      const Value marker("page " + std::to_string(i));
      auto shows = [&](const Value& expected) {
        return until([&] { return pageShown() && text("document.getElementById('marker').textContent") == expected; });
      };
      // Spine.
      screen->loadPageAtIndex(index);
      ASSERT_TRUE(shows(marker)) << text("document.getElementById('marker').textContent").toJSON();
      EXPECT_EQ(screen->currentPageIndex(), index);
      // Contents.
      screen->loadPageForTOCItem(*entries[i + 1]);
      ASSERT_TRUE(shows(marker));
      EXPECT_EQ(screen->currentPageIndex(), index);
      EXPECT_EQ(screen->titleView()->textLabel()->text(), "Entry " + std::to_string(i));
      // A link from the first page, then the page's picture.
      screen->loadPageAtIndex(0);
      ASSERT_TRUE(shows(Value("index")));
      eval("document.getElementById('link" + std::to_string(i) + "').click()");
      ASSERT_TRUE(shows(marker)) << screen->chmWebView()->URL()->absoluteString();
      EXPECT_EQ(screen->currentPageIndex(), index) << screen->chmWebView()->URL()->absoluteString();
      EXPECT_EQ(screen->titleView()->textLabel()->text(), "Entry " + std::to_string(i));
      ASSERT_TRUE(until([&] { return text("document.images[0].complete ? 1 : 0") == Value(1); }));
      EXPECT_EQ(text("document.images[0].naturalWidth"), Value(2));
    }
  }
}

}  // namespace
