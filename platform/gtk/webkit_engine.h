#pragma once
// The real engine: WebKitGTK 6. It makes the page's widget and hands it to whoever hosts it (the
// presenter, or a plain window in tests; GTK 4 has no offscreen windows, so headless runs use a
// virtual display). GLib's main context is iterated by the main run loop.
#include <map>
#include <memory>

#include "platform/web/web_engine.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GtkWidget GtkWidget;

namespace gtk {

using web::ScriptCompletion;
using web::WebEngine;
using web::WebEngineHost;

class WebKitEngine : public WebEngine {
 public:
  // Makes this engine the one every new web view gets (the program does it at start-up).
  static void installAsDefaultEngine();

  WebKitEngine();
  ~WebKitEngine() override;

  void attach(WebEngineHost& host) override { host_ = &host; }
  void registerURLScheme(const std::string& scheme) override;
  void loadRequest(const base::URL& url) override;
  void reload() override;
  void goBack() override;
  void goForward() override;
  bool canGoBack() const override;
  bool canGoForward() const override;
  std::optional<base::URL> URL() const override;
  bool isLoading() const override;
  void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override;
  void setFrame(ui::Rect frame) override;
  void scrollPageTo(ui::Point offset) override;
  void setViewportInsets(ui::EdgeInsets minimum, ui::EdgeInsets maximum) override;
  void findString(const std::string& text, bool backwards, std::function<void(bool)> completion) override;
  void printToPDF(const std::filesystem::path& file, std::function<void(bool)> completion) override;

  WebKitWebView* webView() const { return view_; }
  // The widget to host; the engine keeps its own reference, so a host may let it go at any time.
  GtkWidget* widget() const;
  ui::Rect frame() const { return frame_; }

  // Signal and callback entry points (internal).
  struct Glue;

 private:
  friend struct Glue;

  WebEngineHost* host_ = nullptr;
  WebKitWebView* view_ = nullptr;
  ui::Rect frame_;
  bool failedThisLoad_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace gtk
