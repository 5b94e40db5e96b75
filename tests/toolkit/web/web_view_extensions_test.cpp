/*
 * Exercises the web view extension functions and evalJavaScript against a scripted engine, with
 * loads served by a scheme handler for "tomelet" URLs and watched by a navigation delegate that
 * logs each step and can cancel. The main run loop runs on a virtual clock, so the waits of up to
 * 20 s in the slow-script cases pass without real time, and evalJavaScript keeps turning that loop
 * while it waits, letting timers and nested evaluations run. Scripts the test has not answered
 * fail the test. Each test starts from a new web view, engine, handler and delegate made in SetUp,
 * which the slow-script test also calls again for every case.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/base/bundle.h"
#include "platform/dispatch/queue.h"
#include "platform/dispatch/run_loop.h"
#include "platform/web/web_view.h"
#include "tests/support/scripted_engine.h"
#include "toolkit/web/web_view_extensions.h"

namespace {

using base::Value;
using dispatch::RunLoop;

// Counts every task it starts; "/missing" fails with the description "gone", any other path gets
// the two-byte page "hi".
struct OnePage : web::URLSchemeHandler {
  int started = 0;
  void startURLSchemeTask(web::WebView&, const std::shared_ptr<web::URLSchemeTask>& task) override {
    ++started;
    if (task->requestURL().path() == "/missing") {
      task->didFailWithError(base::Error{web::kURLErrorDomain, 0, {{base::kLocalizedDescriptionKey, "gone"}}});
      return;
    }
    task->didReceiveResponse({task->requestURL(), "text/html", 2, "UTF-8"});
    task->didReceiveData({'h', 'i'});
    task->didFinish();
  }
};

// Logs decide, start, finish and fail in order; with `cancelOthers` set, any navigation whose
// scheme is not "tomelet" is cancelled.
struct Events : web::NavigationDelegate {
  std::vector<std::string> log;
  bool cancelOthers = false;
  void decidePolicyForNavigationAction(web::WebView&, const web::NavigationAction& action,
                                       std::function<void(web::NavigationActionPolicy)> handler) override {
    log.push_back("decide " + action.url.absoluteString());
    bool cancel = cancelOthers && action.url.scheme() != "tomelet";
    handler(cancel ? web::NavigationActionPolicy::Cancel : web::NavigationActionPolicy::Allow);
  }
  void didStartProvisionalNavigation(web::WebView&) override { log.push_back("start"); }
  void didFinishNavigation(web::WebView&) override { log.push_back("finish"); }
  void didFailNavigation(web::WebView&, const base::Error& e) override { log.push_back("fail " + e.localizedDescription()); }
};

class ScriptedWebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Timers and waits below are measured in virtual time.
    RunLoop::main().useVirtualClockForTesting();
    auto owned = std::make_unique<testing_support::ScriptedEngine>([](const std::string& s) { ADD_FAILURE() << "unexpected script " << s; });
    engine = owned.get();
    webView = web::WebView::initWithFrame({{0, 0}, {320, 480}}, std::move(owned));
    handler = std::make_shared<OnePage>();
    events = std::make_shared<Events>();
    webView->setURLSchemeHandler(handler, "tomelet");
    webView->setNavigationDelegate(events);
  }

  // Runs every turn that is ready, and the turns those post.
  void settle() { RunLoop::main().runFor(0.01); }

  testing_support::ScriptedEngine* engine = nullptr;
  std::shared_ptr<web::WebView> webView;
  std::shared_ptr<OnePage> handler;
  std::shared_ptr<Events> events;
};

TEST_F(ScriptedWebViewTest, LoadsGoThroughTheDelegateAndTheSchemeHandlerOnLaterTurns) {
  webView->loadRequest(*base::URL::URLWithString("tomelet://book/a.htm#f"));
  // Nothing happens within loadRequest itself; every step comes on later turns.
  EXPECT_TRUE(events->log.empty());
  settle();
  EXPECT_EQ(events->log, (std::vector<std::string>{"decide tomelet://book/a.htm#f", "start", "finish"}));
  EXPECT_EQ(engine->pageData(), (base::Data{'h', 'i'}));
  EXPECT_EQ(wpj_URLPath(*webView), "/a.htm");
  EXPECT_EQ(wpj_URLFragment(*webView), "f");
  EXPECT_EQ(wpj_URLStringWithoutFragment(*webView), "tomelet://book/a.htm");
  EXPECT_EQ(wpj_URLPathWithFragment(*webView), "/a.htm#f");

  events->log.clear();
  webView->loadRequest(*base::URL::URLWithString("tomelet://book/missing"));
  settle();
  EXPECT_EQ(events->log, (std::vector<std::string>{"decide tomelet://book/missing", "start", "fail gone"}));
  // A failed load leaves the URL of the last page that loaded.
  EXPECT_EQ(wpj_URLString(*webView), "tomelet://book/a.htm#f");

  events->log.clear();
  events->cancelOthers = true;
  // A link to another scheme, cancelled by the delegate.
  engine->simulateNavigation({*base::URL::URLWithString("wpjkit://jscall-to-webview/img?path=%2Fa.png"),
                              web::NavigationType::LinkActivated, true, true, false});
  settle();
  EXPECT_EQ(events->log, (std::vector<std::string>{"decide wpjkit://jscall-to-webview/img?path=%2Fa.png"}));
  // Only the two earlier loads reached the handler; the cancelled link never started.
  EXPECT_EQ(handler->started, 2);
}

TEST_F(ScriptedWebViewTest, AWebViewWithoutAPageAnswersNoneFromEveryURLAccessor) {
  EXPECT_EQ(wpj_URLPath(*webView), std::nullopt);
  EXPECT_EQ(wpj_URLString(*webView), std::nullopt);
  EXPECT_EQ(wpj_URLPathWithFragment(*webView), std::nullopt);
}

TEST_F(ScriptedWebViewTest, NestedSynchronousEvaluationsEachGetTheirOwnAnswer) {
  engine->answerScript("outer()", Value("outer answer"));
  engine->answerScript("inner()", Value(7));
  std::optional<Value> inner;
  // The inner call runs from a timer that fires while the outer call waits.
  engine->answerScript("slow()", [&](const testing_support::ScriptedEngine::Script&, web::ScriptCompletion done) {
    RunLoop::main().schedule(0.05, [done] { done(Value("slow answer")); });
  });
  // Fires at 0.02 s while "slow()" waits for its 0.05 s answer, so "inner()" is evaluated inside
  // the outer wait and must not take its answer.
  RunLoop::main().schedule(0.02, [&] { inner = evalJavaScript(*webView, "inner()"); });
  EXPECT_EQ(evalJavaScript(*webView, "slow()"), Value("slow answer"));
  EXPECT_EQ(inner, Value(7));
  EXPECT_EQ(evalJavaScript(*webView, "outer()"), Value("outer answer"));
}

TEST_F(ScriptedWebViewTest, ASlowPageIsWaitedForUntilItAnswersOrIsGone) {
  // The page keeps every completion; 20 s on, it answers, or it is gone one way or another.
  struct Case {
    std::string name;
    std::function<void(web::ScriptCompletion)> atTwentySeconds;
    std::optional<Value> expected;
  };
  const Case cases[] = {
      {"answered late", [](web::ScriptCompletion done) { done(Value("late answer")); }, Value("late answer")},
      {"replaced by another page", [&](web::ScriptCompletion) { webView->loadRequest(*base::URL::URLWithString("tomelet://book/b.htm")); },
       std::nullopt},
      {"its web process ended", [&](web::ScriptCompletion) { engine->simulateWebProcessTermination(); }, std::nullopt},
      {"the view started afresh for another book", [&](web::ScriptCompletion) { webView->startAfresh(); }, std::nullopt},
      {"the view let go", [&](web::ScriptCompletion) { webView.reset(); }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds the fixture so each case starts with its own web view and engine.
    SetUp();
    webView->loadRequest(*base::URL::URLWithString("tomelet://book/a.htm"));
    settle();
    web::ScriptCompletion kept;
    engine->answerScript("slow()", [&](const testing_support::ScriptedEngine::Script&, web::ScriptCompletion done) { kept = done; });
    // Runs the case's action 20 s of virtual time after the script is sent.
    RunLoop::main().schedule(20, [&] { c.atTwentySeconds(kept); });
    double started = RunLoop::main().now();
    // A reference taken first, since the last case resets `webView` while the evaluation is still
    // waiting.
    web::WebView& view = *webView;
    EXPECT_EQ(evalJavaScript(view, "slow()"), c.expected);
    EXPECT_GE(RunLoop::main().now() - started, 20);
    // The wait ends at the action, not later: between 20 and 21 s.
    EXPECT_LT(RunLoop::main().now() - started, 21);
    // An answer after the wait ended harms nothing, and the next script is answered.
    if (c.expected) continue;
    kept(Value("too late"));
    RunLoop::main().runFor(1);
    // After the view was let go there is no view left to ask.
    if (!webView) continue;
    engine->answerScript("next()", Value(1));
    EXPECT_EQ(evalJavaScript(*webView, "next()"), Value(1));
  }
}

TEST_F(ScriptedWebViewTest, SelectionQuestionsReadTheScriptAnswers) {
  engine->answerScript("window.getSelection().toString()", Value("word"));
  engine->answerScript("window.getSelection().isCollapsed", Value(0));
  EXPECT_EQ(wpj_selectedText(*webView), "word");
  // A collapsed flag of 0 counts as an active selection, 1 as none, and no answer as none.
  EXPECT_TRUE(wpj_isSelectionActive(*webView));
  engine->answerScript("window.getSelection().isCollapsed", Value(1));
  EXPECT_FALSE(wpj_isSelectionActive(*webView));
  engine->answerScript("window.getSelection().isCollapsed", std::nullopt);
  EXPECT_FALSE(wpj_isSelectionActive(*webView));

  // The selection as a range: the script's description with the selected text; an empty answer
  // (nothing selected) or none gives no range.
  engine->answerFunction("WPJWebViewAnnotator.getSelectionDOMTextRange",
                         Value(base::Dictionary{{"nodeSerialization", "0/1"}, {"characterRangeSerialization", "{}"}, {"content", Value()}}));
  auto range = wpj_selectionDOMTextRange(*webView);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->nodeSerialization(), "0/1");
  EXPECT_EQ(range->content(), "word");
  // An empty dictionary and no answer at all both give no range.
  for (auto empty : {std::optional<Value>(base::Dictionary{}), std::optional<Value>()}) {
    engine->answerFunction("WPJWebViewAnnotator.getSelectionDOMTextRange", empty);
    EXPECT_FALSE(wpj_selectionDOMTextRange(*webView));
  }
}

TEST_F(ScriptedWebViewTest, ClearingTheSelectionCompletesTwoMainTurnsLater) {
  engine->answerScript("window.getSelection().removeAllRanges()", std::nullopt);
  std::vector<std::string> order;
  wpj_deselectTextWithCompletion(*webView, [&] { order.push_back("completion"); });
  // Touches are off until the completion runs.
  EXPECT_FALSE(webView->isUserInteractionEnabled());
  RunLoop::main().post([&] {
    order.push_back("turn 1");
    RunLoop::main().post([&] { order.push_back("turn 2"); });
  });
  settle();
  EXPECT_TRUE(webView->isUserInteractionEnabled());
  // The completion comes after the first posted turn and before the second it posted.
  EXPECT_EQ(order, (std::vector<std::string>{"turn 1", "completion", "turn 2"}));
  // Only the removeAllRanges script was evaluated.
  EXPECT_EQ(engine->evaluatedScripts(), (std::vector<std::string>{"window.getSelection().removeAllRanges()"}));
}

TEST_F(ScriptedWebViewTest, ImagePathsInjectTheScriptOnlyWhenThePageLacksIt) {
  std::string injected;
  // An "undefined" type makes the helper inject the bundled script before calling the function.
  engine->answerScript("typeof WPJGetImagePaths", Value("undefined"));
  // The function answers percent-encoded JSON, which the helper decodes into an array.
  engine->answerFunction("WPJGetImagePaths", Value("%5B%22%2Fimg%20a.png%22%5D"));
  auto resource = base::Bundle::mainBundle().pathForResource("get_image_paths", "js", "UIWebViewPlusWPJHelperResources.bundle");
  ASSERT_TRUE(resource);
  std::ifstream in(*resource);
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  engine->answerScript(source, [&](const testing_support::ScriptedEngine::Script& s, web::ScriptCompletion done) {
    injected = s.text;
    done(std::nullopt);
  });
  EXPECT_EQ(wpj_webImagePaths(*webView), Value(base::Array{"/img a.png"}));
  // The injected text is the bundled resource, checked for its encoding step.
  EXPECT_NE(injected.find("encodeURIComponent(JSON.stringify(paths))"), std::string::npos);

  engine->answerScript("typeof WPJGetImagePaths", Value("function"));
  engine->answerFunction("WPJGetImagePaths", Value("%5B%5D"));
  std::size_t before = engine->evaluatedScripts().size();
  EXPECT_EQ(wpj_webImagePaths(*webView), Value(base::Array{}));
  // With the function already defined only two scripts run: the type check and the call.
  EXPECT_EQ(engine->evaluatedScripts().size(), before + 2);

  // An answer that is not valid percent-encoding yields no value.
  engine->answerFunction("WPJGetImagePaths", Value("%ZZ"));
  EXPECT_EQ(wpj_webImagePaths(*webView), std::nullopt);
}

TEST_F(ScriptedWebViewTest, ImagePathsFromAnotherThreadAreWorkedOutOnTheMainThread) {
  engine->answerScript("typeof WPJGetImagePaths", Value("function"));
  engine->answerFunction("WPJGetImagePaths", Value("%5B%22%2Fa.png%22%5D"));
  std::optional<Value> answer;
  bool done = false;
  // A plain thread: the virtual clock would wait for counted background work before the main thread
  // could serve it.
  std::thread worker([&] {
    answer = wpj_webImagePaths(*webView);
    RunLoop::main().post([&] { done = true; });
  });
  while (!done) RunLoop::main().runFor(0.01);
  worker.join();
  EXPECT_EQ(answer, Value(base::Array{"/a.png"}));
}

TEST_F(ScriptedWebViewTest, ProgramScrollsReachThePageAndPageScrollsReachTheDelegate) {
  struct Scrolls : ui::ScrollViewDelegate {
    int count = 0;
    void scrollViewDidScroll(ui::ScrollView&) override { ++count; }
  };
  auto scrolls = std::make_shared<Scrolls>();
  webView->scrollView()->setDelegate(scrolls);
  // A program scroll is sent to the page and reported to the scroll delegate.
  webView->scrollView()->setContentOffset({0, 40});
  EXPECT_EQ(engine->lastScrollRequest(), (ui::Point{0, 40}));
  // Moving the bounds reaches the page as well but leaves the delegate's count at 1.
  webView->scrollView()->setBounds({{0, 60}, webView->scrollView()->bounds().size});  // a quiet move still reaches the page
  EXPECT_EQ(engine->lastScrollRequest(), (ui::Point{0, 60}));
  EXPECT_EQ(scrolls->count, 1);
  // A scroll from the page updates the scroll view's offset and size and reaches the delegate,
  // without being sent back.
  engine->simulatePageScroll({0, 90}, {320, 2000});
  EXPECT_EQ(scrolls->count, 2);
  EXPECT_EQ(webView->scrollView()->contentOffset(), (ui::Point{0, 90}));
  EXPECT_EQ(webView->scrollView()->contentSize(), (ui::Size{320, 2000}));
  EXPECT_EQ(engine->lastScrollRequest(), (ui::Point{0, 60}));  // the page's own scroll is not sent back
}

}  // namespace
