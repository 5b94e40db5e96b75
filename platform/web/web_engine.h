#pragma once
// What renders and runs a page for a WebView. The WebView owns its engine and is its host: the engine
// reports loads, navigations, scheme requests and page scrolls back through WebEngineHost.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/error.h"
#include "platform/base/url.h"
#include "platform/base/value.h"
#include "platform/ui/geometry.h"
#include "platform/web/navigation.h"
#include "platform/web/url_scheme_task.h"

namespace web {

// A script's value as the platform carries it: none when the script threw or its value cannot be
// carried (undefined, a function); JS booleans arrive as numbers and JS null as a null value.
using ScriptCompletion = std::function<void(std::optional<base::Value>)>;

class WebEngineHost {
 public:
  virtual ~WebEngineHost() = default;
  // Hands the task to the handler of its URL's scheme; false when the scheme has none.
  virtual bool startSchemeTask(const std::shared_ptr<URLSchemeTask>& task) = 0;
  virtual void stopSchemeTask(const std::shared_ptr<URLSchemeTask>& task) = 0;
  virtual void decidePolicy(const NavigationAction& action, std::function<void(NavigationActionPolicy)> handler) = 0;
  virtual void engineDidStartLoad() = 0;
  virtual void engineDidFinishLoad() = 0;
  virtual void engineDidFailLoad(const base::Error& error) = 0;
  // The page shown until now is gone: another page took its place (a load committed), or the web
  // process that ran it ended. Scripts sent to it are not answered from it any more.
  virtual void engineDidCommitLoad() {}
  virtual void engineWebProcessDidTerminate() {}
  // The page scrolled or its content changed size.
  virtual void engineDidScroll(ui::Point offset, ui::Size contentSize) = 0;
  // Scrolling the page could not follow: a wheel or touchpad scroll of `deltaY` points (as the page
  // would have scrolled them; positive towards the bottom) that reached it while it rested on its top
  // or bottom edge.
  virtual void engineDidScrollPastEdge(double deltaY) {}
  // A scroll gesture that reports its own end (a touchpad's) began or ended.
  virtual void engineScrollGestureDidBegin() {}
  virtual void engineScrollGestureDidEnd() {}
  // Page Up or Page Down at the page's edge: one page step of `deltaY` points past it.
  virtual void engineDidPageStepPastEdge(double deltaY) {}
  // The user finished selecting text in the page (a release of the pointer or of Shift): the
  // selection's rectangle in the view; or the page's selection went (none).
  virtual void engineSelectionDidChange(std::optional<ui::Rect> rect) {}
};

class WebEngine {
 public:
  virtual ~WebEngine() = default;

  // Called once by the WebView before anything else.
  virtual void attach(WebEngineHost& host) = 0;
  // The scheme's requests go to WebEngineHost::startSchemeTask from now on.
  virtual void registerURLScheme(const std::string& scheme) = 0;

  virtual void loadRequest(const base::URL& url) = 0;
  // Shows the page given as text; its relative references resolve against the base URL.
  virtual void loadHTMLString(const std::string& html, const base::URL& baseURL) = 0;
  virtual void reload() = 0;
  virtual void goBack() = 0;
  virtual void goForward() = 0;
  virtual bool canGoBack() const = 0;
  virtual bool canGoForward() const = 0;
  virtual std::optional<base::URL> URL() const = 0;
  virtual bool isLoading() const = 0;

  // The completion runs later on the main thread, never inside the call. Scripts run in the order given.
  virtual void evaluateJavaScript(const std::string& script, ScriptCompletion completion) = 0;

  virtual void setFrame(ui::Rect frame) {}
  // The program moved the scroll view: scroll the page there.
  virtual void scrollPageTo(ui::Point offset) {}
  // The page keeps its content inside the maximum insets (the platform's viewport insets).
  virtual void setViewportInsets(ui::EdgeInsets minimum, ui::EdgeInsets maximum) {}

  // Find in page from the page's start: marks the matches, and the completion tells whether one was
  // found (and selected).
  virtual void findString(const std::string& text, bool backwards, std::function<void(bool)> completion) {
    completion(false);
  }
  // The next (or previous) match of the last text searched becomes the selected one, wrapping around.
  virtual void findNext(bool backwards, std::function<void(bool)> completion) { completion(false); }
  // Unmarks the matches of the last search.
  virtual void finishFind() {}
  // From here on the view is as a new one would be: the pages shown so far leave its history (going
  // back stops here), the text searched and its marks go, the zoom is the page's own again, and answers
  // still due to scripts of the page shown are dropped. The next load starts a clean page.
  virtual void startAfresh() {}
  // Prints the page into a PDF file; the completion tells whether it was written.
  virtual void printToPDF(const std::filesystem::path& file, std::function<void(bool)> completion) {
    completion(false);
  }
};

}  // namespace web
