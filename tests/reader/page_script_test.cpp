// The page scripts and style sheets in a real web engine: the annotator's contract with the app, the
// taps the page reports, image paths, and the page's width under the viewport insets.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/chm_document.h"
#include "platform/dispatch/run_loop.h"
#include "platform/web/script_call.h"
#include "platform/web/web_view.h"
#include "tests/support/deadline.h"
#include "tests/support/hosted_web_view.h"
#include "toolkit/web/web_view_extensions.h"
#include "reader/chm_page_resources.h"
#include "reader/chm_web_view.h"
#include "reader/preferences.h"
#include "tests/engine/book_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_environment.h"
#include "tests/support/value_printer.h"

namespace {

namespace fs = std::filesystem;
using base::Value;
using dispatch::RunLoop;

using testing_support::kDeadline;

// A member or item of a script's answer, or a marker that names what the answer lacks: a failed
// expectation then says what was missing instead of reading through a null pointer.
Value member(const Value& value, const std::string& key) {
  const Value* found = value.find(key);
  return found ? *found : Value("<no " + key + ">");
}
Value item(const Value& value, std::size_t index) {
  // array() is null for an answer that is not an array, and the index is checked against the size,
  // so both a wrong shape and a short array give the marker instead of an out-of-range read.
  const base::Array* items = value.array();
  return items && index < items->size() ? (*items)[index] : Value("<no item " + std::to_string(index) + ">");
}
// A number answer; NaN, which fails every comparison, when there is none.
double number(const std::optional<Value>& answer) {
  // A missing answer and one whose real() is empty both become NaN, so EXPECT_NEAR and EXPECT_GT
  // on it fail rather than pass on a default zero.
  return answer ? answer->real().value_or(std::nan("")) : std::nan("");
}

// The head the engine injects into every page for the reading screen.
std::string preparedPage(const std::string& body, const std::string& doctype = "") {
  // The viewport meta comes first, then every style sheet in kCHMPageStyleSheets order, then every
  // script in kCHMPageScripts order, all from the devided-assets host that the fallback in SetUp
  // serves. With the default empty doctype the page has none, so the engine lays it out in quirks
  // mode.
  std::string head = "<meta name='viewport' content='width=device-width' id='tomelet-viewport'>";
  for (std::string_view sheet : kCHMPageStyleSheets)
    head += "<link charset='utf-8' href='tomelet://devided-assets/" + std::string(sheet) + ".css' rel='stylesheet' type='text/css'>";
  for (std::string_view script : kCHMPageScripts)
    head += "<script type='text/javascript' charset='utf-8' src='tomelet://devided-assets/" + std::string(script) + ".js'></script>";
  return doctype + "<html><head><title>Page</title>" + head + "</head><body>" + body + "</body></html>";
}

// Web views of the real engine serving pages from a table under the host "book", bundle files as the
// reading screen's web view serves them, and cancelling navigations that leave the app's scheme, as
// the reading screen does.
class PageScriptTest : public testing_support::HostedWebViewTest {
 protected:
  using Page = testing_support::PageServer::Page;

  void SetUp() override {
    HostedWebViewTest::SetUp();
    // Paths registered with page() come from server->pages; this fallback answers every other
    // request, and nullopt means it has no page for that URL either.
    server->fallback = [](const base::URL& url) -> std::optional<Page> {
      if (url.host() == "devided-assets") {
        // Assets come from the same lookup the reading screen's web view uses. They go out as
        // application/octet-stream, and the first test checks that the style sheet still applies.
        auto bytes = CHMWebView::assetDataForURLResponseWithURL(url);
        if (!bytes) return std::nullopt;
        return Page{"application/octet-stream", std::string(bytes->begin(), bytes->end())};
      }
      if (url.path().starts_with("/images/")) {
        // Every path under /images/ gets the same small GIF. The literal holds zero bytes, so its
        // length is sizeof minus the terminating null rather than strlen, which would stop at the
        // first zero.
        static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                                  "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;";
        return Page{"application/octet-stream", std::string(gif, sizeof gif - 1)};
      }
      return std::nullopt;
    };
    // Only tomelet URLs may load; anything else, such as the page's calls to the app in the tap
    // test, is cancelled, so the page stays put and the test reads the attempted URL from
    // watcher->actions.
    watcher->policy = [](const web::NavigationAction& action) {
      return action.url.scheme() == "tomelet" ? web::NavigationActionPolicy::Allow : web::NavigationActionPolicy::Cancel;
    };
  }

  void page(const std::string& path, const std::string& html) { server->pages[path] = {"text/html", html}; }
  void load(const std::string& path) {
    ASSERT_TRUE(HostedWebViewTest::load("tomelet://book" + path)) << path << " did not finish loading";
    // A load can finish and still have failed, so the failure counter is checked as well.
    ASSERT_EQ(watcher->failed, 0) << path << " failed to load";
  }
  void reload() {
    // The finish count is taken before reloading, so the wait needs a new finish and cannot be met
    // by the earlier load.
    int before = watcher->finished;
    webView->reload();
    ASSERT_TRUE(until([&] { return watcher->finished > before; })) << "the reload did not finish";
  }

  std::optional<Value> call(const std::string& function, const base::Array& arguments = {}) {
    // web::scriptCall turns the arguments into a call on the page's annotator object; the answer
    // is whatever eval returns for it.
    return eval(web::scriptCall("WPJWebViewAnnotator." + function, arguments));
  }
  // Selects characters [start, end) of the element with the id.
  void select(const std::string& id, int start, int end) {
    // rangeOf maps character offsets within the element's text to a DOM Range, which then replaces
    // any current selection. Example: p1 with 4 and 9 covers characters 4 to 8 of "The quick
    // brown…", that is "quick".
    eval(web::scriptCall("(function (id, s, e) { var r = WPJHighlighter.rangeOf(document.getElementById(id), s, e);"
                         " var sel = getSelection(); sel.removeAllRanges(); sel.addRange(r); })",
                         {id, start, end}));
  }
  std::string marksText(const std::string& id) {
    auto v = eval(web::scriptCall("(function (id) { return WPJHighlighter.marksWithID(id).map(function (m) { return m.textContent; }).join(''); })", {id}));
    return v && v->string() ? *v->string() : "<none>";
  }
  static Value json(const std::optional<Value>& v) {
    // The annotator answers with JSON text, so a string answer is parsed; a non-string or
    // unparsable answer becomes a marker that the following expectations print.
    if (!v || !v->string()) return Value("<not text>");
    return Value::fromJSON(*v->string()).value_or(Value("<not JSON>"));
  }
};

// The bold element in p2 lets a range start in one text node and end in another.
const char* kParagraphs =
    "<p id='p1'>The quick brown fox jumps over the lazy dog.</p>"
    "<p id='p2'>Pack my box with <b>five dozen</b> liquor jugs.</p>";

TEST_F(PageScriptTest, HighlightsAreDrawnJoinedRestyledAndDeleted) {
  page("/a.htm", preparedPage(kParagraphs, "<!DOCTYPE html>"));
  load("/a.htm");

  select("p1", 4, 9);
  // The answer is a JSON array of ranges, each with the marked text and a serialization of its
  // node; one selection inside one paragraph gives one range.
  Value first = json(call("annotateSelection", {"wpjannotation", Value(base::Dictionary{{"class", "type0"}, {"id", "A"}})}));
  ASSERT_TRUE(first.array()) << first.toJSON();
  ASSERT_EQ(first.array()->size(), 1u);
  EXPECT_EQ(member(item(first, 0), "content"), Value("quick"));
  EXPECT_TRUE(member(item(first, 0), "nodeSerialization").string());
  EXPECT_EQ(marksText("A"), "quick");
  // The style sheet colours the mark, although it was served as application/octet-stream.
  EXPECT_EQ(eval("getComputedStyle(document.getElementById('A')).backgroundColor"), Value("rgb(255, 236, 64)"));

  // Characters 16 to 18 of p1 are "fox": "The " is 0–3, "quick" 4–8, "brown" 10–14.
  select("p1", 16, 19);
  call("annotateSelection", {"wpjannotation", Value(base::Dictionary{{"class", "type1"}, {"id", "B"}})});
  EXPECT_EQ(marksText("B"), "fox");
  // A selection across both joins them under the first one's id and style.
  select("p1", 7, 17);
  // Characters 7 to 16 ("ck brown f") touch both A and B. The mark grows to their union,
  // characters 4 to 18; the second item tells the app to keep A with the new range and drop B, and
  // the id C is never used.
  Value joined = json(call("annotateSelection", {"wpjannotation", Value(base::Dictionary{{"class", "type2"}, {"id", "C"}})}));
  ASSERT_TRUE(joined.array() && joined.array()->size() == 2u) << joined.toJSON();
  EXPECT_EQ(member(item(joined, 1), "annotationIDToUpdate"), Value("A"));
  EXPECT_EQ(member(item(joined, 1), "annotationIDsToDelete"), Value(base::Array{"B"}));
  EXPECT_EQ(member(item(joined, 0), "content"), Value("quick brown fox"));
  EXPECT_EQ(marksText("A"), "quick brown fox");
  EXPECT_EQ(marksText("B"), "");
  EXPECT_EQ(marksText("C"), "");

  // Nothing selected: no highlight.
  eval("getSelection().removeAllRanges()");
  // With no selection both the annotator and the range query answer with an empty value.
  EXPECT_EQ(json(call("annotateSelection", {"wpjannotation", Value(base::Dictionary{{"class", "type0"}, {"id", "D"}})})),
            Value(base::Array{}));
  EXPECT_EQ(call("getSelectionDOMTextRange"), Value(base::Dictionary{}));

  // The second argument is the type number as text; it becomes the class type5, which the style
  // sheet underlines instead of colouring.
  call("updateAnnotation", {"A", "5"});
  EXPECT_EQ(eval("document.getElementById('A').className"), Value("type5"));
  EXPECT_EQ(eval("getComputedStyle(document.getElementById('A')).textDecorationLine"), Value("underline"));
  call("deleteAnnotation", {"A"});
  EXPECT_EQ(marksText("A"), "");
  EXPECT_EQ(eval("document.getElementById('p1').childNodes.length"), Value(1));  // the text is whole again
}

TEST_F(PageScriptTest, StoredRangesDrawTheSameTextAfterAReloadAndAfterOthersWereDeleted) {
  page("/a.htm", preparedPage(kParagraphs));
  load("/a.htm");
  base::Array infos;
  // Builds from each answer the stored shape annotateCharRangeInfos reads back: the ancestor's
  // node serialization, the character ranges, the tag and its attributes. The infos keep the order
  // X, Y, Z.
  auto highlight = [&](const std::string& p, int s, int e, const std::string& id) {
    select(p, s, e);
    Value range = item(json(call("annotateSelection", {"wpjannotation", Value(base::Dictionary{{"class", "type3"}, {"id", id}})})), 0);
    infos.push_back(base::Dictionary{{"ancestor", member(range, "nodeSerialization")},
                                     {"ranges", member(range, "characterRangeSerialization")},
                                     {"tag", "wpjannotation"},
                                     {"tagAttributes", base::Dictionary{{"id", id}, {"class", "type3"}}}});
    return member(range, "content");
  };
  // p2 reads "Pack my box with five dozen liquor jugs."; characters 5 to 29 run from "my" through
  // "five dozen" to the "li" of "liquor", 25 characters in all.
  std::string across = "my box with five dozen li";
  EXPECT_EQ(highlight("p2", 5, 30, "X"), Value(across));  // crosses into and out of the bold element
  EXPECT_EQ(highlight("p2", 0, 3, "Y"), Value("Pac"));
  // p1 has 44 characters, so 40 to 44 is the last word with its full stop: a range ending at the
  // text's end.
  EXPECT_EQ(highlight("p1", 40, 44, "Z"), Value("dog."));

  // The reload throws away every mark, so what follows is drawn only from the stored infos, passed
  // as one JSON text.
  reload();
  call("annotateCharRangeInfos", {Value(infos).toJSON()});
  EXPECT_EQ(marksText("X"), across);
  EXPECT_EQ(marksText("Y"), "Pac");
  EXPECT_EQ(marksText("Z"), "dog.");
  // Drawing one that is there already changes nothing.
  auto marks = eval("document.querySelectorAll('wpjannotation').length");
  const Value& x = infos[0];
  call("annotateCharRanges", {member(x, "ancestor"), member(x, "ranges"), "wpjannotation",
                              Value(base::Dictionary{{"id", "X"}, {"class", "type3"}})});
  EXPECT_EQ(eval("document.querySelectorAll('wpjannotation').length"), marks);
  EXPECT_EQ(marksText("X"), across);

  // With Y deleted, X and Z still draw from their stored ranges on a fresh page.
  reload();
  // infos[0] and infos[2] are X and Z; Y's info is left out as if it had been deleted.
  call("annotateCharRangeInfos", {Value(base::Array{infos[0], infos[2]}).toJSON()});
  EXPECT_EQ(marksText("X"), across);
  EXPECT_EQ(marksText("Z"), "dog.");
  EXPECT_EQ(marksText("Y"), "");

  // A stored text that does not belong to this page draws nothing and breaks nothing.
  call("annotateCharRanges", {"9/9", "{\"start\":0,\"end\":3}", "wpjannotation", Value(base::Dictionary{{"id", "W"}})});
  // An ancestor "0" with a ranges text that is not JSON and holds quotes must also draw nothing;
  // neither call may leave a mark with the id W.
  call("annotateCharRanges", {"0", "'); alert(1); ('", "wpjannotation", Value(base::Dictionary{{"id", "W"}})});
  EXPECT_EQ(marksText("W"), "");
}

TEST_F(PageScriptTest, RectanglesReadingPositionsAndTheScrollViewModel) {
  std::string body;
  // Eighty paragraphs make the page far taller than the view, so p40 lies below the first screen,
  // which the assertion on top checks.
  for (int i = 0; i < 80; ++i) body += "<p id='p" + std::to_string(i) + "'>Paragraph number " + std::to_string(i) + " of a long page.</p>";
  page("/long.htm", preparedPage(body));
  load("/long.htm");

  select("p40", 0, 9);
  auto selection = call("getSelectionDOMTextRange");
  ASSERT_TRUE(selection && selection->dictionary());
  EXPECT_EQ(member(*selection, "content"), Value("Paragraph"));
  // The range goes back as its own JSON; the rect's Y is compared with the paragraph's top plus
  // pageYOffset, so it is measured from the top of the document, not of the view.
  Value rect = json(call("getDOMTextRangeRect", {selection->toJSON()}));
  double top = number(eval("document.getElementById('p40').getBoundingClientRect().top + pageYOffset"));
  ASSERT_GT(top, 600) << "the paragraph has no place below the first screen";
  EXPECT_NEAR(number(member(rect, "Y")), top, 1.0);
  EXPECT_GT(number(member(rect, "Width")), 10);
  EXPECT_GT(number(member(rect, "Height")), 5);
  EXPECT_EQ(call("getDOMTextRangeRect", {"{\"nodeSerialization\":\"500\"}"}), std::nullopt);

  // The program scrolls the model; the page follows and reports back.
  webView->scrollView()->setContentOffset({0, top});
  // Setting the scroll view's offset must move the page; the page's offset is compared with top
  // rounded to a whole pixel.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return eval("pageYOffset") == Value(std::lround(top)); }, kDeadline))
      << "the page did not follow the scroll view to " << top;
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return webView->scrollView()->contentSize().height > 1000; }, kDeadline))
      << "the page did not report its content size";
  // Scrolled to p40's top, the first element in view is p40; the position records the page title,
  // its text range and rectangles, and is later handed back whole to restorePosition.
  auto position = call("getFirstElementInfoInViewPort");
  ASSERT_TRUE(position && position->dictionary());
  EXPECT_EQ(member(*position, "pageTitle"), Value("Page"));
  Value firstText = member(member(*position, "domTextRange"), "content");
  EXPECT_TRUE(firstText.string() && firstText.string()->starts_with("Paragraph number 40")) << firstText.toJSON();
  EXPECT_TRUE(member(*position, "boundingRects").array());

  // The page scrolls by itself: the model hears of it.
  eval("window.scrollTo(0, 0)");
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return webView->scrollView()->contentOffset().y == 0; }, kDeadline))
      << "the scroll view did not hear of the page's scroll to the top";
  call("restorePosition", {position->toJSON()});
  EXPECT_NEAR(number(eval("pageYOffset")), top, 2.0);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return std::fabs(webView->scrollView()->contentOffset().y - top) < 2; }, kDeadline))
      << "the scroll view did not hear of the restored position";

  // A position whose text is gone falls back to its stored offset.
  base::Dictionary stale = *position->dictionary();
  // Node 999 does not exist on the page, so restorePosition cannot find the text and uses the
  // stored pageYOffset of 300 instead.
  stale["domTextRange"] = base::Dictionary{{"nodeSerialization", "999"}, {"characterRangeSerialization", "{\"start\":0,\"end\":1}"}};
  stale["pageYOffset"] = 300;
  call("restorePosition", {Value(stale).toJSON()});
  EXPECT_EQ(eval("pageYOffset"), Value(300));

  select("p75", 0, 9);
  call("annotateSelection", {"wpjannotation", Value(base::Dictionary{{"class", "type4"}, {"id", "far"}})});
  eval("window.scrollTo(0, 0)");
  // From the top, the mark on p75 is far below the view; scrolling it into view puts its top
  // between 0 and 600 pixels.
  call("scrollAnnotationIntoVisible", {"far"});
  double markTop = number(eval("document.getElementById('far').getBoundingClientRect().top"));
  EXPECT_GT(markTop, 0);
  EXPECT_LT(markTop, 600);
}

TEST_F(PageScriptTest, TapsOnHighlightsAndPicturesCallTheAppAndImagePathsAreListed) {
  // The first and third images name the same relative file with an encoded blank, the second names
  // another file by an absolute tomelet URL; the list at the end holds each path once, decoded.
  page("/pics.htm", preparedPage(
      "<p id='p1'>Some text to mark.</p><img id='i1' src='images/a%20b.gif'><img src='tomelet://book/images/c.gif'>"
      "<img src='images/a%20b.gif'>"));
  load("/pics.htm");
  select("p1", 5, 9);
  // The id holds an ampersand, so the tap URL must encode it as %26 for the query to keep a single
  // id parameter.
  call("annotateSelection", {"wpjannotation", Value(base::Dictionary{{"class", "type0"}, {"id", "id&1"}})});
  watcher->actions.clear();
  // A click on the mark makes the page navigate to a jscall-to-webview URL, which the watcher
  // records and the policy cancels.
  eval("document.getElementById('id&1').click()");
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !watcher->actions.empty(); }, kDeadline))
      << "the tap on the highlight did not reach the app";
  EXPECT_EQ(watcher->actions.back().url.host(), "jscall-to-webview");
  EXPECT_EQ(watcher->actions.back().url.path(), "/annotation");
  EXPECT_EQ(watcher->actions.back().url.query(), "id=id%261");

  watcher->actions.clear();
  // The event is built by hand to give it client coordinates; the query then holds the image path
  // first and the point after the first '&'.
  eval("document.getElementById('i1').dispatchEvent(new MouseEvent('click', {bubbles: true, clientX: 3, clientY: 4}))");
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !watcher->actions.empty(); }, kDeadline))
      << "the tap on the picture did not reach the app";
  const base::URL& img = watcher->actions.back().url;
  EXPECT_EQ(img.path(), "/img");
  ASSERT_TRUE(img.query());
  // The path is percent-encoded as a query value: slashes become %2F while the blank stays %20, as
  // written in the src.
  EXPECT_EQ(img.query()->substr(0, img.query()->find('&')), "path=%2Fimages%2Fa%20b.gif");
  EXPECT_NE(img.query()->find("point="), std::string::npos);
  EXPECT_EQ(wpj_URLPath(*webView), "/pics.htm");  // both calls were cancelled

  EXPECT_EQ(wpj_webImagePaths(*webView), Value(base::Array{"/images/a b.gif", "/images/c.gif"}));
  EXPECT_EQ(eval("typeof WPJGetImagePaths"), Value("function"));
}

TEST_F(PageScriptTest, SelectionHelpersFindAndPrint) {
  page("/a.htm", preparedPage(kParagraphs));
  load("/a.htm");
  // Equal start and end give a collapsed selection, which does not count as active.
  select("p1", 4, 4);
  EXPECT_FALSE(wpj_isSelectionActive(*webView));
  select("p1", 4, 9);
  EXPECT_TRUE(wpj_isSelectionActive(*webView));
  EXPECT_EQ(wpj_selectedText(*webView), "quick");
  bool completed = false;
  // Clearing the selection completes asynchronously, so the test waits for the completion before
  // checking.
  wpj_deselectTextWithCompletion(*webView, [&] { completed = true; });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return completed; }, kDeadline)) << "clearing the selection did not complete";
  EXPECT_FALSE(wpj_isSelectionActive(*webView));

  std::optional<bool> found;
  webView->findString("liquor", false, [&](bool f) { found = f; });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return found.has_value(); }, kDeadline)) << "no answer from find";
  EXPECT_TRUE(*found);
  found.reset();
  webView->findString("zebra", false, [&](bool f) { found = f; });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return found.has_value(); }, kDeadline)) << "no answer from find";
  EXPECT_FALSE(*found);

  testing_support::TempDir out;
  std::optional<bool> printed;
  webView->printToPDF(out.path() / "page.pdf", [&](bool ok) { printed = ok; });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return printed.has_value(); }, kDeadline)) << "printing did not finish";
  EXPECT_TRUE(*printed);
  EXPECT_EQ(book_fixtures::readFile(out.path() / "page.pdf").substr(0, 5), "%PDF-");
}

// The reading screen's web view on a real book, its pages prepared with the reader's resources.
TEST(CHMWebViewPage, PreparedEPUBPagesCarryTheResourcesAndTheirWidthFollowsPageMargins) {
  struct Screen : CHMWebViewController {
    std::shared_ptr<CHMDocument> book;
    std::shared_ptr<CHMDocument> document() const override { return book; }
  };
  testing_support::TestEnvironment environment(testing_support::EnvironmentOptions().withWebEngine(testing_support::realWebEngine()));
  testing_support::TempDir work;
  fs::path epub = book_fixtures::zipEPUB(book_fixtures::copySource("epub-basic", work.path()), work.path() / "book.epub");
  auto screen = std::make_shared<Screen>();
  screen->book = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(epub.string()));
  ASSERT_TRUE(screen->book);
  // The prepared pages carry this user style, so p elements get the 1.5 line height checked
  // further down.
  CHMSetPageResources(*screen->book, "p { line-height: 1.5; }", true);
  CHMPreferences preferences;
  // Margins 4 give 6 % of the 800-pixel width, 48 pixels, on each side, so the body is 704 pixels
  // wide.
  preferences.setPageMargins(4);
  auto webView = CHMWebView::initWithController(screen);
  testing_support::hostInPlainWindow(webView);
  auto navigations = std::make_shared<testing_support::LoadWatcher>();
  webView->setNavigationDelegate(navigations);
  webView->setFrame({{0, 0}, {800, 600}});
  ASSERT_TRUE(screen->book->spine() && !screen->book->spine()->empty());
  webView->loadRequest(screen->book->protocolURLForPath(screen->book->spine()->front()));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return navigations->finished + navigations->failed > 0; }, kDeadline))
      << "the first page did not finish loading";
  ASSERT_EQ(navigations->failed, 0);

  auto eval = [&](const std::string& script) { return evalJavaScript(*webView, script); };
  // CSS1Compat means the prepared EPUB page is laid out in standards mode.
  EXPECT_EQ(eval("document.compatMode"), Value("CSS1Compat"));
  EXPECT_EQ(eval("[typeof WPJWebViewAnnotator, typeof rangy, typeof jQuery, jQuery.fn.jquery, typeof TomeletTapsInstalled].join()"),
            Value("object,object,function,2.1.1,boolean"));
  eval("(function () { var r = WPJHighlighter.rangeOf(document.getElementById('part2'), 0, 4);"
       " getSelection().removeAllRanges(); getSelection().addRange(r); })()");
  auto answer = eval(web::scriptCall("WPJWebViewAnnotator.annotateSelection",
                                     {"wpjannotation", Value(base::Dictionary{{"class", "type1"}, {"id", "e1"}})}));
  ASSERT_TRUE(answer && answer->string());
  EXPECT_EQ(eval("document.getElementById('e1').textContent"), Value("Part"));
  EXPECT_EQ(eval("getComputedStyle(document.getElementById('e1')).backgroundColor"), Value("rgb(159, 208, 252)"));
  EXPECT_EQ(eval("getComputedStyle(document.getElementById('part2')).lineHeight"), Value("24px"));

  // 6 % of the width on each side; the text format centres the body without margins of its own.
  EXPECT_EQ(eval("document.body.getBoundingClientRect().width"), Value(800 - 2 * 48));
  // With margins 1 the body takes the full 800 pixels; the loaded page learns of the new
  // preference only through updateViewPort, and its width changes asynchronously, hence the wait.
  preferences.setPageMargins(1);
  webView->updateViewPort();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return eval("document.body.getBoundingClientRect().width") == Value(800); }, kDeadline))
      << "the page did not widen to the smaller margins";
}

}  // namespace
