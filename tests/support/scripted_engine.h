#pragma once
// An engine for unit tests: loads really go through the navigation delegate and the scheme handlers,
// but no page is rendered. The test answers each script, by its exact text or by the function it
// calls; an answer may come at once or later, and a script nobody expected is reported as a failure.
// Every event comes on a later main-loop turn, never inside the call that caused it.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/web/script_call.h"
#include "platform/web/web_engine.h"

namespace testing_support {

using web::NavigationAction;
using web::ParsedScriptCall;
using web::ScriptCompletion;
using web::URLResponse;
using web::WebEngine;
using web::WebEngineHost;

class ScriptedEngine : public WebEngine {
 public:
  struct Script {
    std::string text;
    std::optional<ParsedScriptCall> call;  // when the text is a call built by scriptCall
  };
  // Answers through the completion, now or later (keeping it), exactly once.
  using Responder = std::function<void(const Script&, ScriptCompletion)>;

  // The result of fetching one URL through the scheme handlers.
  struct Fetch {
    std::optional<URLResponse> response;
    base::Data data;
    std::optional<base::Error> error;
    bool finished = false;
  };

  // `onUnexpectedScript` reports a script nobody answers (tests pass their failure call); by default
  // the process stops with a message, so the mistake cannot pass unnoticed.
  explicit ScriptedEngine(std::function<void(const std::string&)> onUnexpectedScript = nullptr);

  void answerScript(const std::string& text, std::optional<base::Value> answer);
  void answerScript(const std::string& text, Responder responder);
  // "WPJWebViewAnnotator.restorePosition" answers every call of that function.
  void answerFunction(const std::string& name, std::optional<base::Value> answer);
  void answerFunction(const std::string& name, Responder responder);
  const std::vector<std::string>& evaluatedScripts() const { return evaluated_; }
  // Find in page as asked, in order: "find TEXT", "next", "previous" and "finish". Every search and
  // move finds a match, answered on a later turn.
  const std::vector<std::string>& findRequests() const { return findRequests_; }
  // How many loads have started (reloads included), and how many of them have finished or failed.
  std::size_t startedLoads() const { return startedLoads_; }
  std::size_t settledLoads() const { return settledLoads_; }

  // What the page loaded last.
  const std::optional<URLResponse>& pageResponse() const { return page_.response; }
  const base::Data& pageData() const { return page_.data; }
  // Runs the URL through its scheme's handler as a page's sub-resource would be; the result is
  // complete once the main loop has run the handler's answers.
  std::shared_ptr<Fetch> fetch(const base::URL& url);

  // The page's own actions: a navigation (a tapped link, a script setting the location) that goes
  // to the navigation delegate and loads when allowed, and a scroll or a new content size.
  void simulateNavigation(const NavigationAction& action);
  void simulatePageScroll(ui::Point offset, ui::Size contentSize);
  // The user scrolling on at the page's edge, as the real engine reports it.
  void simulateScrollPastEdge(double deltaY) { host_->engineDidScrollPastEdge(deltaY); }
  void simulateScrollGesture(bool began) { began ? host_->engineScrollGestureDidBegin() : host_->engineScrollGestureDidEnd(); }
  void simulatePageStepPastEdge(double deltaY) { host_->engineDidPageStepPastEdge(deltaY); }
  // The user finished a selection in the page (its rectangle), or the selection went (none).
  void simulateSelection(std::optional<ui::Rect> rect) { host_->engineSelectionDidChange(rect); }
  // The web process that ran the page ended (a crash, or killed): the page is gone.
  void simulateWebProcessTermination() { host_->engineWebProcessDidTerminate(); }
  // Every page loaded from now on reports this content size (scrolled to its top) as it finishes.
  void setLoadedContentSize(std::optional<ui::Size> size) { loadedContentSize_ = size; }

  ui::Rect frame() const { return frame_; }
  std::optional<ui::Point> lastScrollRequest() const { return lastScrollRequest_; }
  ui::EdgeInsets maximumViewportInset() const { return maximumInset_; }

  // WebEngine
  void attach(WebEngineHost& host) override { host_ = &host; }
  void registerURLScheme(const std::string& scheme) override {}
  void loadRequest(const base::URL& url) override;
  void loadHTMLString(const std::string& html, const base::URL& baseURL) override;
  void reload() override;
  void goBack() override;
  void goForward() override;
  bool canGoBack() const override { return index_ > std::max(0, firstFresh_); }
  bool canGoForward() const override { return index_ >= firstFresh_ && index_ + 1 < static_cast<int>(history_.size()); }
  std::optional<base::URL> URL() const override;
  bool isLoading() const override { return loading_; }
  void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override;
  void setFrame(ui::Rect frame) override { frame_ = frame; }
  void scrollPageTo(ui::Point offset) override { lastScrollRequest_ = offset; }
  void setViewportInsets(ui::EdgeInsets minimum, ui::EdgeInsets maximum) override { maximumInset_ = maximum; }
  void findString(const std::string& text, bool backwards, std::function<void(bool)> completion) override;
  void findNext(bool backwards, std::function<void(bool)> completion) override;
  void finishFind() override { findRequests_.push_back("finish"); }
  // History before the next load is out of reach.
  void startAfresh() override {
    finishFind();
    firstFresh_ = index_ + 1;
  }

 private:
  // A page given as text (`html`) loads without asking the scheme handlers.
  void navigate(const NavigationAction& action, int historyIndex, std::optional<std::string> html = std::nullopt);
  void load(const base::URL& url, int historyIndex, const std::optional<std::string>& html);
  void fetchThen(const base::URL& url, std::function<void(const Fetch&)> done);
  Responder responderFor(const Script& script) const;

  WebEngineHost* host_ = nullptr;
  std::function<void(const std::string&)> onUnexpectedScript_;
  std::map<std::string, Responder> byText_, byFunction_;
  std::vector<std::string> evaluated_;
  std::vector<std::string> findRequests_;
  std::vector<base::URL> history_;
  int index_ = -1;
  int firstFresh_ = 0;  // the history index of the first page loaded since the last fresh start
  bool loading_ = false;
  std::size_t startedLoads_ = 0, settledLoads_ = 0;
  Fetch page_;
  ui::Rect frame_;
  std::optional<ui::Point> lastScrollRequest_;
  ui::EdgeInsets maximumInset_;
  std::optional<ui::Size> loadedContentSize_;
  // Lets posted work notice that the engine went away first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace testing_support
