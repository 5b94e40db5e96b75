#pragma once
// The real engine: WebKitGTK 6. It makes the page's widget and hands it to whoever hosts it (the
// presenter, or a plain window in tests; GTK 4 has no offscreen windows, so headless runs use a
// virtual display). GLib's main context is iterated by the main run loop.
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/web/web_engine.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitBackForwardListItem WebKitBackForwardListItem;
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace gtk {

class PageEdgeReporter;
using web::ScriptCompletion;
using web::WebEngine;
using web::WebEngineHost;

// A page's file input asks for files (the user clicked it).
struct FileChooserRequest {
  bool selectMultiple = false;
  std::vector<std::string> MIMETypes;  // what the input accepts; empty: anything
};
// The files chosen; none: the choice was cancelled. Only the first counts when one file is asked for.
using FileChooserAnswer = std::function<void(const std::vector<std::filesystem::path>& files)>;
using FileChooserHandler = std::function<void(const FileChooserRequest&, FileChooserAnswer)>;

class WebKitEngine : public WebEngine {
 public:
  // Makes this engine the one every new web view gets (the program does it at start-up).
  static void installAsDefaultEngine();

  WebKitEngine();
  ~WebKitEngine() override;

  void attach(WebEngineHost& host) override { host_ = &host; }
  void registerURLScheme(const std::string& scheme) override;
  void loadRequest(const base::URL& url) override;
  void loadHTMLString(const std::string& html, const base::URL& baseURL) override;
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
  void findNext(bool backwards, std::function<void(bool)> completion) override;
  void finishFind() override;
  void startAfresh() override;
  void printToPDF(const std::filesystem::path& file, std::function<void(bool)> completion) override;
  // Prints the page with the settings the desktop's print dialog (over `parent`) asks for: false
  // when the user cancels or the job fails.
  void printWithDialog(GtkWindow* parent, std::function<void(bool)> completion);

  WebKitWebView* webView() const { return view_; }
  // The page's zoom (WebKit's own, which Ctrl and the wheel change); 1 is the page's own size.
  double zoomLevel() const;
  void setZoomLevel(double level);
  // The widget to host; the engine keeps its own reference, so a host may let it go at any time.
  GtkWidget* widget() const;
  ui::Rect frame() const { return frame_; }

  // Answers the page's file-chooser requests in place of the engine's own dialog (the presenter's
  // chooser, or a test's files). The answer may come later, once; a request whose answer is dropped
  // unanswered is cancelled. Without a handler the engine shows its own dialog.
  void setFileChooserHandler(FileChooserHandler handler) { fileChooserHandler_ = std::move(handler); }

  // Signal and callback entry points (internal).
  struct Glue;

 private:
  friend struct Glue;
  void answerFind(bool found);
  // Whether a back or forward move to the page at `uri` would leave what was loaded since startAfresh.
  bool movesBehindFresh(const std::string& uri) const;

  WebEngineHost* host_ = nullptr;
  WebKitWebView* view_ = nullptr;
  ui::Rect frame_;
  bool failedThisLoad_ = false;
  FileChooserHandler fileChooserHandler_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Alive while the page's script answers are wanted: renewed when the view starts afresh.
  std::shared_ptr<bool> pageScripts_ = std::make_shared<bool>(true);
  std::unique_ptr<PageEdgeReporter> edges_;
  // The history item shown when the view last started afresh (held): going back stops after it.
  WebKitBackForwardListItem* freshFrom_ = nullptr;
  // The completions of the searches and moves asked and not yet answered, oldest first.
  std::deque<std::function<void(bool)>> findAnswers_;
  bool searching_ = false;  // a text was searched since the view started afresh
};

}  // namespace gtk
