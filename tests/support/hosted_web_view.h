#pragma once
// Web views on the real engine, shown in a plain window of their own for as long as they live, and a
// test fixture around one that serves its pages from a table.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/value.h"
#include "platform/ui/geometry.h"
#include "platform/web/web_view.h"

namespace testing_support {

std::shared_ptr<web::WebView> hostedWebView(ui::Rect frame);
// The real engine, for the web views the code under test makes (TestEnvironment's `webEngine`).
web::WebEngineFactory realWebEngine();
// Shows a view made on the real engine in a plain window until the view goes.
void hostInPlainWindow(const std::shared_ptr<web::WebView>& webView);

// Answers a scheme's requests from a table of paths; what the table lacks goes to `fallback`, and
// fails with the description "missing" when that has no answer either.
struct PageServer : web::URLSchemeHandler {
  using Page = std::pair<std::string, std::string>;  // MIME type, body
  std::map<std::string, Page> pages;
  std::function<std::optional<Page>(const base::URL&)> fallback;
  std::vector<std::string> requested;  // the paths asked for, in order
  void startURLSchemeTask(web::WebView&, const std::shared_ptr<web::URLSchemeTask>& task) override;
};

// Counts a web view's loads and decides its navigations (all allowed unless `policy` says otherwise).
struct LoadWatcher : web::NavigationDelegate {
  int finished = 0, failed = 0;
  std::vector<web::NavigationAction> actions;
  std::string lastError;
  std::function<web::NavigationActionPolicy(const web::NavigationAction&)> policy;
  void decidePolicyForNavigationAction(web::WebView&, const web::NavigationAction& action,
                                       std::function<void(web::NavigationActionPolicy)> handler) override;
  void didFinishNavigation(web::WebView&) override { ++finished; }
  void didFailNavigation(web::WebView&, const base::Error& error) override;
};

// A web view of the real engine in a plain window, serving the "tomelet" scheme from `server` and
// watched by `watcher`.
class HostedWebViewTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // The view's size.
  virtual ui::Size viewSize() const { return {800, 600}; }
  // Loads the address and waits until it finished or failed; false when neither came in time.
  bool load(const std::string& url);
  // Turns the main run loop until the condition holds; false when the deadline passed first.
  bool until(const std::function<bool()>& condition);
  // The script's value, or none.
  std::optional<base::Value> eval(const std::string& script);

  std::shared_ptr<web::WebView> webView;
  std::shared_ptr<PageServer> server;
  std::shared_ptr<LoadWatcher> watcher;
};

}  // namespace testing_support
