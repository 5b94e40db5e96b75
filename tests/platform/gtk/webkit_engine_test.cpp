#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <fstream>

#include "platform/dispatch/run_loop.h"
#include "platform/gtk/webkit_engine.h"
#include "platform/web/web_view.h"
#include "tests/support/deadline.h"
#include "tests/support/hosted_web_view.h"
#include "tests/support/temp_home.h"
#include "tests/support/value_printer.h"
#include "toolkit/web/web_view_extensions.h"

namespace {

using base::Value;

using WebKitEngineTest = testing_support::HostedWebViewTest;
using testing_support::kDeadline;

// Numbers come back as numbers and strings as strings. Booleans come back as 1 or 0, for example
// true gives Value(1). null gives an empty Value, and objects and arrays become a Dictionary and
// an Array.
TEST_F(WebKitEngineTest, SynchronousEvaluationAnswersAsThePlatformCarriesValues) {
  server->pages["/page.html"] = {"text/html", "<html><head><title>T</title></head><body><p>Hello</p></body></html>"};
  ASSERT_TRUE(load("tomelet://book/page.html")) << "tomelet://book/page.html did not finish loading";
  EXPECT_EQ(watcher->finished, 1);
  EXPECT_EQ(evalJavaScript(*webView, "1 + 2"), Value(3));
  EXPECT_EQ(evalJavaScript(*webView, "1.5 * 2.5"), Value(3.75));
  EXPECT_EQ(evalJavaScript(*webView, "document.title"), Value("T"));
  EXPECT_EQ(evalJavaScript(*webView, "true"), Value(1));
  EXPECT_EQ(evalJavaScript(*webView, "null"), Value());
  EXPECT_EQ(evalJavaScript(*webView, "({a: [1, 'x', false]})"),
            Value(base::Dictionary{{"a", base::Array{1, "x", 0}}}));
  // undefined, a function and a thrown error all give std::nullopt rather than an empty Value, so
  // callers can tell "no result" apart from null.
  EXPECT_EQ(evalJavaScript(*webView, "undefined"), std::nullopt);
  EXPECT_EQ(evalJavaScript(*webView, "(function () {})"), std::nullopt);
  EXPECT_EQ(evalJavaScript(*webView, "throw new Error('no')"), std::nullopt);
}

TEST_F(WebKitEngineTest, SchemeAnswersCarryTheirCharsetAndFailuresReachTheDelegate) {
  // "Привет" in windows-1251, labelled only by the response.
  server->pages["/cyr.htm"] = {"text/html", "<html><body><p id='p'>\xcf\xf0\xe8\xe2\xe5\xf2</p></body></html>"};
  // Answers every request with the one stored page and names windows-1251 only in the response, so
  // the page can decode correctly only if that charset reaches WebKit.
  struct Labelled : testing_support::PageServer {
    void startURLSchemeTask(web::WebView& v, const std::shared_ptr<web::URLSchemeTask>& task) override {
      std::string body = pages["/cyr.htm"].second;
      base::Data bytes(body.begin(), body.end());
      // The declared length is the exact byte count of the body that follows in a single piece.
      task->didReceiveResponse({task->requestURL(), "text/html", static_cast<std::int64_t>(bytes.size()), "windows-1251"});
      task->didReceiveData(bytes);
      task->didFinish();
    }
  };
  auto labelled = std::make_shared<Labelled>();
  // The handler reads the body from its own copy of pages, so that copy is filled before the view
  // can use the handler.
  labelled->pages = server->pages;
  webView->setURLSchemeHandler(labelled, "cyr");
  ASSERT_TRUE(load("cyr://book/cyr.htm")) << "cyr://book/cyr.htm did not finish loading";
  EXPECT_EQ(evalJavaScript(*webView, "document.characterSet.toLowerCase()"), Value("windows-1251"));
  EXPECT_EQ(evalJavaScript(*webView, "document.getElementById('p').textContent"), Value("\u041f\u0440\u0438\u0432\u0435\u0442"));

  // The server has no /missing.htm. load() still returns true once the load has ended with a
  // failure, which the watcher counts.
  ASSERT_TRUE(load("tomelet://book/missing.htm")) << "tomelet://book/missing.htm did not finish loading";
  EXPECT_EQ(watcher->failed, 1);
  EXPECT_EQ(watcher->lastError, "missing");
  EXPECT_EQ(wpj_URLPath(*webView), "/cyr.htm");
}

TEST_F(WebKitEngineTest, NavigationsAreDecidedByTheDelegate) {
  server->pages["/a.htm"] = {"text/html", "<html><body><a id='in' href='b.htm'>in</a><a id='out' href='wpjkit://jscall-to-webview/x'>out</a></body></html>"};
  server->pages["/b.htm"] = {"text/html", "<html><body>b</body></html>"};
  watcher->policy = [](const web::NavigationAction& a) {
    return a.url.scheme() == "tomelet" ? web::NavigationActionPolicy::Allow : web::NavigationActionPolicy::Cancel;
  };
  ASSERT_TRUE(load("tomelet://book/a.htm")) << "tomelet://book/a.htm did not finish loading";
  // The first load by itself is decided once, as a main-frame navigation of type Other.
  ASSERT_EQ(watcher->actions.size(), 1u);
  EXPECT_EQ(watcher->actions[0].navigationType, web::NavigationType::Other);
  EXPECT_TRUE(watcher->actions[0].mainFrame);

  webView->evaluateJavaScript("document.getElementById('out').click()");
  // A cancelled navigation never finishes loading, so the wait is on the decision count instead.
  ASSERT_TRUE(dispatch::RunLoop::main().runUntil([&] { return watcher->actions.size() == 2; }, kDeadline))
      << "the click on the outside link was not decided";
  EXPECT_EQ(watcher->actions[1].url.host(), "jscall-to-webview");
  EXPECT_EQ(watcher->actions[1].navigationType, web::NavigationType::LinkActivated);

  webView->evaluateJavaScript("document.getElementById('in').click()");
  // finished already counts the first page, so 2 means the linked page has finished.
  ASSERT_TRUE(dispatch::RunLoop::main().runUntil([&] { return watcher->finished == 2; }, kDeadline))
      << "the linked page did not finish loading";
  EXPECT_EQ(wpj_URLPath(*webView), "/b.htm");
  EXPECT_TRUE(webView->canGoBack());
  // Going back is decided again, as BackForward, and finishes as the third load.
  webView->goBack();
  ASSERT_TRUE(dispatch::RunLoop::main().runUntil([&] { return watcher->finished == 3; }, kDeadline))
      << "going back did not finish loading";
  EXPECT_EQ(watcher->actions.back().navigationType, web::NavigationType::BackForward);
  EXPECT_EQ(wpj_URLPath(*webView), "/a.htm");
}

// A page given as text takes its style sheet from beside the base URL.
TEST_F(WebKitEngineTest, APageGivenAsTextResolvesAgainstItsBaseURL) {
  testing_support::TempDir dir;
  std::ofstream(dir.path() / "style.css") << "body { margin-left: 37px; }";
  // The trailing "/" makes the relative "style.css" resolve inside the directory. Without it, the
  // last path segment would be replaced.
  const auto base = base::URL::fileURLWithPath(dir.path().string() + "/");
  webView->loadHTMLStringBaseURL("<html><head><link rel='stylesheet' href='style.css'></head><body>help</body></html>", base);
  // Waits for either outcome, so a failure shows lastError instead of only a timeout.
  ASSERT_TRUE(dispatch::RunLoop::main().runUntil([&] { return watcher->finished + watcher->failed > 0; }, kDeadline))
      << "the page did not finish loading";
  EXPECT_EQ(watcher->finished, 1) << watcher->lastError;
  EXPECT_EQ(evalJavaScript(*webView, "document.body.textContent"), Value("help"));
  // The 37px margin shows that the style sheet was read from beside the base URL.
  EXPECT_EQ(evalJavaScript(*webView, "getComputedStyle(document.body).marginLeft"), Value("37px"));
}

// A page that never answers is waited for until its web process ends; a page loaded then runs in a
// new one.
TEST_F(WebKitEngineTest, AScriptWaitEndsWithNoneOnlyWhenTheWebProcessEnds) {
  server->pages["/page.html"] = {"text/html", "<html><body>page</body></html>"};
  ASSERT_TRUE(load("tomelet://book/page.html")) << "the page did not finish loading";
  // The cast reaches the WebKitWebView behind the engine.
  auto& engine = static_cast<gtk::WebKitEngine&>(webView->engine());
  // Queued on the main run loop, which evalJavaScript keeps running while it waits. The
  // termination therefore lands while the endless script runs, and the wait then ends with
  // std::nullopt.
  dispatch::RunLoop::main().schedule(1, [&] { webkit_web_view_terminate_web_process(engine.webView()); });
  EXPECT_EQ(evalJavaScript(*webView, "for (;;) {}"), std::nullopt);
  // Loading after the end of the process brings up a new web process that serves the page.
  ASSERT_TRUE(load("tomelet://book/page.html")) << "no page loaded after the web process ended";
  EXPECT_EQ(evalJavaScript(*webView, "document.body.textContent"), Value("page"));
}

TEST_F(WebKitEngineTest, AFileInputAsksTheChooserHookAndTakesItsAnswer) {
  server->pages["/form.htm"] = {"text/html",
                                "<html><body><input id='one' type='file' accept='text/plain'>"
                                "<input id='many' type='file' multiple></body></html>"};
  std::vector<gtk::FileChooserRequest> asked;
  std::vector<gtk::FileChooserAnswer> answers;
  // Keeps each request and its answer callback without answering, so the test decides when and
  // whether each chooser is answered.
  static_cast<gtk::WebKitEngine&>(webView->engine()).setFileChooserHandler(
      [&](const gtk::FileChooserRequest& request, gtk::FileChooserAnswer answer) {
        asked.push_back(request);
        answers.push_back(std::move(answer));
      });
  ASSERT_TRUE(load("tomelet://book/form.htm")) << "tomelet://book/form.htm did not finish loading";
  testing_support::TempDir dir;
  // Each file holds its own name as content and sits in the temporary directory.
  auto file = [&](const std::string& name) {
    std::ofstream(dir.path() / name) << name;
    return dir.path() / name;
  };
  // True only if the hook was asked once more within the deadline.
  auto click = [&](const std::string& id) {
    std::size_t before = asked.size();
    webView->evaluateJavaScript("document.getElementById('" + id + "').click()");
    return dispatch::RunLoop::main().runUntil([&] { return asked.size() > before; }, kDeadline);
  };
  auto chosen = [&](const std::string& id) {
    // Gives the chosen file names joined by "|", or an empty string when none are chosen.
    return evalJavaScript(*webView, "Array.from(document.getElementById('" + id + "').files).map(f => f.name).join('|')");
  };
  auto waitForChosen = [&](const std::string& id, const std::string& names) {
    return dispatch::RunLoop::main().runUntil([&] { return chosen(id) == Value(names); }, kDeadline);
  };

  // A single-file input: the answer's first file only, and only the first answer counts.
  ASSERT_TRUE(click("one")) << "clicking the file input did not reach the hook";
  EXPECT_FALSE(asked[0].selectMultiple);
  EXPECT_EQ(asked[0].MIMETypes, std::vector<std::string>{"text/plain"});
  // Two files are offered, but the single-file input keeps only the first. The second call of the
  // same answer is ignored.
  answers[0]({file("first.txt"), file("second.txt")});
  answers[0]({file("late.txt")});
  EXPECT_TRUE(waitForChosen("one", "first.txt")) << chosen("one").value_or(Value()).toJSON();

  // A cancelled choice, and one whose answer is dropped, leave the input as it was.
  ASSERT_TRUE(click("many"));
  EXPECT_TRUE(asked[1].selectMultiple);
  // An empty answer cancels the choice.
  answers[1]({});
  ASSERT_TRUE(click("many")) << "a cancelled chooser kept the input from asking again";
  // Destroys the third answer without ever calling it. The next click must still reach the hook,
  // and its answer is then answers.back().
  answers.pop_back();
  ASSERT_TRUE(click("many")) << "a dropped answer kept the input from asking again";
  answers.back()({file("a.txt"), file("b.txt")});
  EXPECT_TRUE(waitForChosen("many", "a.txt|b.txt")) << chosen("many").value_or(Value()).toJSON();
}

}  // namespace
