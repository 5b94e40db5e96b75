#include "tests/support/hosted_web_view.h"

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
  auto* window = new gtk::PlainWindow(static_cast<gtk::WebKitEngine&>(webView->engine()));
  // The window goes after the view and its engine, which takes its page out of the window first.
  webView->performBlockOnDealloc([window] { delete window; });
}

}  // namespace testing_support
