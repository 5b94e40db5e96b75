/*
 * Loads pages into a web view on the real WebKit engine and checks how synchronous script
 * evaluation maps results to base::Value. Pages come from PageServer, registered for the tomelet
 * scheme. LoadWatcher counts finished and failed loads, so load() can run the main run loop until
 * one of them ends.
 */
#include <gtest/gtest.h>

#include "platform/dispatch/run_loop.h"
#include "platform/web/web_view.h"
#include "platform/web/webkit_engine.h"

namespace {

using base::Value;

// Serves small pages from a table of paths.
struct PageServer : web::URLSchemeHandler {
  std::map<std::string, std::pair<std::string, std::string>> pages;  // path -> (MIME type, body)
  std::vector<std::string> requested;
  void startURLSchemeTask(web::WebView&, const std::shared_ptr<web::URLSchemeTask>& task) override {
    // Every path is logged, including ones that then fail.
    requested.push_back(task->requestURL().path());
    auto it = pages.find(task->requestURL().path());
    if (it == pages.end()) {
      // An unknown path fails the task with code 0 and the description "missing".
      task->didFailWithError(base::Error{web::kURLErrorDomain, 0, {{base::kLocalizedDescriptionKey, "missing"}}});
      return;
    }
    base::Data bytes(it->second.second.begin(), it->second.second.end());
    // The declared length is the body's byte count, and the response is sent before the data and
    // the finish.
    task->didReceiveResponse({task->requestURL(), it->second.first, static_cast<std::int64_t>(bytes.size()), "UTF-8"});
    task->didReceiveData(bytes);
    task->didFinish();
  }
};

struct LoadWatcher : web::NavigationDelegate {
  int finished = 0, failed = 0;
  std::vector<web::NavigationAction> actions;
  std::string lastError;
  std::function<web::NavigationActionPolicy(const web::NavigationAction&)> policy;
  void decidePolicyForNavigationAction(web::WebView&, const web::NavigationAction& action,
                                       std::function<void(web::NavigationActionPolicy)> handler) override {
    actions.push_back(action);
    // With no policy set, every navigation is allowed, and the answer is given before this method
    // returns.
    handler(policy ? policy(action) : web::NavigationActionPolicy::Allow);
  }
  void didFinishNavigation(web::WebView&) override { ++finished; }
  void didFailNavigation(web::WebView&, const base::Error& error) override {
    ++failed;
    lastError = error.localizedDescription();
  }
};

class WebKitEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    webView = web::WebView::initWithFrame({{0, 0}, {800, 600}}, std::make_unique<web::WebKitEngine>());
    server = std::make_shared<PageServer>();
    watcher = std::make_shared<LoadWatcher>();
    webView->setURLSchemeHandler(server, "tomelet");
    webView->setNavigationDelegate(watcher);
  }

  bool load(const std::string& url) {
    int before = watcher->finished + watcher->failed;
    webView->loadRequest(*base::URL::URLWithString(url));
    // Waits until the combined count passes its value from before the load, so a failed load also
    // ends the wait; whatever runUntil reports under the limit of 20 is returned.
    return dispatch::RunLoop::main().runUntil([&] { return watcher->finished + watcher->failed > before; }, 20);
  }

  std::shared_ptr<web::WebView> webView;
  std::shared_ptr<PageServer> server;
  std::shared_ptr<LoadWatcher> watcher;
};

TEST_F(WebKitEngineTest, SynchronousEvaluationAnswersAsThePlatformCarriesValues) {
  server->pages["/page.html"] = {"text/html", "<html><head><title>T</title></head><body><p>Hello</p></body></html>"};
  ASSERT_TRUE(load("tomelet://book/page.html"));
  EXPECT_EQ(watcher->finished, 1);
  EXPECT_EQ(webView->evalJavaScript("1 + 2"), Value(3));
  EXPECT_EQ(webView->evalJavaScript("1.5 * 2.5"), Value(3.75));
  EXPECT_EQ(webView->evalJavaScript("document.title"), Value("T"));
  // Booleans come back as numbers: true is 1, and false inside the array below is 0.
  EXPECT_EQ(webView->evalJavaScript("true"), Value(1));
  // null gives an empty Value, while undefined, a function and a thrown error give no value at
  // all.
  EXPECT_EQ(webView->evalJavaScript("null"), Value());
  EXPECT_EQ(webView->evalJavaScript("({a: [1, 'x', false]})"),
            Value(base::Dictionary{{"a", base::Array{1, "x", 0}}}));
  EXPECT_EQ(webView->evalJavaScript("undefined"), std::nullopt);
  EXPECT_EQ(webView->evalJavaScript("(function () {})"), std::nullopt);
  EXPECT_EQ(webView->evalJavaScript("throw new Error('no')"), std::nullopt);
}

}  // namespace
