#include "tests/support/hosted_web_view.h"

#include <set>

#include "platform/gtk/plain_window.h"
#include "platform/gtk/webkit_engine.h"

namespace testing_support {

std::shared_ptr<web::WebView> hostedWebView(ui::Rect frame) {
  auto webView = web::WebView::initWithFrame(frame, std::make_unique<gtk::WebKitEngine>());
  hostInPlainWindow(webView);
  return webView;
}

void useRealWebEngine() { gtk::WebKitEngine::installAsDefaultEngine(); }

void hostInPlainWindow(const std::shared_ptr<web::WebView>& webView) {
  // A view shows in one window however often it is asked for (a screen keeps its view across books).
  static std::set<const web::WebView*> hosted;
  if (!hosted.insert(webView.get()).second) return;
  auto* window = new gtk::PlainWindow(static_cast<gtk::WebKitEngine&>(webView->engine()));
  // The window goes after the view and its engine, which takes its page out of the window first.
  webView->performBlockOnDealloc([window, view = webView.get()] {
    hosted.erase(view);
    delete window;
  });
}

}  // namespace testing_support
