/*
 * Builds web views on the WebKit engine and keeps each one shown in a plain window of its own,
 * tied to the view's lifetime through a dealloc block. The fixture wires a PageServer to the
 * "tomelet" scheme and a LoadWatcher as the navigation delegate. load and until turn the main run
 * loop against the shared deadline while the watcher's counters change.
 */
#include "tests/support/hosted_web_view.h"

#include <set>

#include "platform/dispatch/run_loop.h"
#include "platform/gtk/plain_window.h"
#include "platform/gtk/webkit_engine.h"
#include "tests/support/deadline.h"
#include "toolkit/web/web_view_extensions.h"

namespace testing_support {

std::shared_ptr<web::WebView> hostedWebView(ui::Rect frame) {
  auto webView = web::WebView::initWithFrame(frame, std::make_unique<gtk::WebKitEngine>());
  hostInPlainWindow(webView);
  return webView;
}

web::WebEngineFactory realWebEngine() {
  return [] { return std::make_unique<gtk::WebKitEngine>(); };
}

void hostInPlainWindow(const std::shared_ptr<web::WebView>& webView) {
  // A view shows in one window however often it is asked for (a screen keeps its view across books).
  static std::set<const web::WebView*> hosted;
  // insert answers false when the view is already in the set, so a second call adds no second
  // window.
  if (!hosted.insert(webView.get()).second) return;
  // The cast needs the view to have been made on the WebKit engine.
  auto* window = new gtk::PlainWindow(static_cast<gtk::WebKitEngine&>(webView->engine()));
  // The window goes after the view and its engine, which takes its page out of the window first.
  webView->performBlockOnDealloc([window, view = webView.get()] {
    // Erasing first lets a later view at the same address get a window.
    hosted.erase(view);
    delete window;
  });
}

void PageServer::startURLSchemeTask(web::WebView&, const std::shared_ptr<web::URLSchemeTask>& task) {
  const base::URL& url = task->requestURL();
  requested.push_back(url.path());
  std::optional<Page> page;
  // The table wins over the fallback for the same path.
  if (auto it = pages.find(url.path()); it != pages.end()) page = it->second;
  else if (fallback) page = fallback(url);
  if (!page) {
    task->didFailWithError(base::Error{web::kURLErrorDomain, 0, {{base::kLocalizedDescriptionKey, "missing"}}});
    return;
  }
  base::Data bytes(page->second.begin(), page->second.end());
  // The expected length is the body's byte count, and the text encoding is always UTF-8.
  task->didReceiveResponse({url, page->first, static_cast<std::int64_t>(bytes.size()), "UTF-8"});
  task->didReceiveData(bytes);
  task->didFinish();
}

void LoadWatcher::decidePolicyForNavigationAction(web::WebView&, const web::NavigationAction& action,
                                                  std::function<void(web::NavigationActionPolicy)> handler) {
  actions.push_back(action);
  handler(policy ? policy(action) : web::NavigationActionPolicy::Allow);
}

void LoadWatcher::didFailNavigation(web::WebView&, const base::Error& error) {
  ++failed;
  lastError = error.localizedDescription();
}

void HostedWebViewTest::SetUp() {
  webView = hostedWebView({{0, 0}, viewSize()});
  server = std::make_shared<PageServer>();
  watcher = std::make_shared<LoadWatcher>();
  webView->setURLSchemeHandler(server, "tomelet");
  webView->setNavigationDelegate(watcher);
}

bool HostedWebViewTest::load(const std::string& url) {
  // Counting before the request keeps an earlier load's end from satisfying the wait: with 2
  // events before, it waits for a third.
  int before = watcher->finished + watcher->failed;
  webView->loadRequest(*base::URL::URLWithString(url));
  return until([&] { return watcher->finished + watcher->failed > before; });
}

bool HostedWebViewTest::until(const std::function<bool()>& condition) {
  return dispatch::RunLoop::main().runUntil(condition, kDeadline);
}

std::optional<base::Value> HostedWebViewTest::eval(const std::string& script) { return evalJavaScript(*webView, script); }

}  // namespace testing_support
