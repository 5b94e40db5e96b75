/*
 * A web engine for tests that runs navigations through the host's policy check and scheme
 * handlers, and answers scripts from responders the test registers by exact text or by function
 * name. Scripts and find requests are logged in order, and an unanswered script goes to the
 * failure reporter. Work is queued on the main run loop, and queued work checks `alive_` first, so
 * callbacks that fire after the engine is destroyed do nothing. A load goes from `navigate`
 * through the policy answer to `load`, then `fetchThen`, whose finished or failed result updates
 * `page_` and history.
 */
#include "tests/support/scripted_engine.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dispatch/run_loop.h"

namespace testing_support {

using namespace web;

namespace {

// Queued work runs on a later main-loop turn, and only if the engine's `alive_` flag still has an
// owner by then.
void post(const std::shared_ptr<bool>& alive, std::function<void()> work) {
  dispatch::RunLoop::main().post([weak = std::weak_ptr<bool>(alive), work = std::move(work)] {
    if (weak.lock()) work();
  });
}

// The value is copied into the lambda, so one registration answers any number of scripts, each at
// once.
ScriptedEngine::Responder constant(std::optional<base::Value> answer) {
  return [answer](const ScriptedEngine::Script&, ScriptCompletion completion) { completion(answer); };
}

}  // namespace

// With no reporter given, an unanswered script prints it and aborts the process.
ScriptedEngine::ScriptedEngine(std::function<void(const std::string&)> onUnexpectedScript)
    : onUnexpectedScript_(std::move(onUnexpectedScript)) {
  if (!onUnexpectedScript_) {
    onUnexpectedScript_ = [](const std::string& script) {
      std::fprintf(stderr, "ScriptedEngine: nobody answers the script: %s\n", script.c_str());
      std::abort();
    };
  }
}

// Registering the same text again replaces the earlier responder.
void ScriptedEngine::answerScript(const std::string& text, std::optional<base::Value> answer) {
  byText_[text] = constant(std::move(answer));
}

void ScriptedEngine::answerScript(const std::string& text, Responder responder) { byText_[text] = std::move(responder); }

void ScriptedEngine::answerFunction(const std::string& name, std::optional<base::Value> answer) {
  byFunction_[name] = constant(std::move(answer));
}

void ScriptedEngine::answerFunction(const std::string& name, Responder responder) {
  byFunction_[name] = std::move(responder);
}

// An exact-text match wins over a function match. The function name comes from the parsed call, or
// else from the text up to its first '(' (all of it when there is none). For example, "a.b(1)"
// looks up "a.b".
ScriptedEngine::Responder ScriptedEngine::responderFor(const Script& script) const {
  if (auto it = byText_.find(script.text); it != byText_.end()) return it->second;
  std::string name = script.call ? script.call->function : script.text.substr(0, script.text.find('('));
  if (auto it = byFunction_.find(name); it != byFunction_.end()) return it->second;
  return nullptr;
}

void ScriptedEngine::evaluateJavaScript(const std::string& text, ScriptCompletion completion) {
  // The script is logged before lookup, so an unanswered one still shows in `evaluatedScripts`.
  evaluated_.push_back(text);
  Script script{text, parseScriptCall(text)};
  auto responder = responderFor(script);
  // The completion is dropped here and never called.
  if (!responder) {
    onUnexpectedScript_(text);
    return;
  }
  // The page answers on a later turn; the responder itself may hold the answer back even longer.
  post(alive_, [responder, script, completion = std::move(completion)]() mutable {
    // The answer is queued once more, so a responder that answers at once still reaches the caller
    // on a later turn.
    responder(script, [completion = std::move(completion)](std::optional<base::Value> value) mutable {
      dispatch::RunLoop::main().post([completion, value = std::move(value)] { completion(value); });
    });
  });
}

// The search direction is ignored, and every search reports a match.
void ScriptedEngine::findString(const std::string& text, bool, std::function<void(bool)> completion) {
  findRequests_.push_back("find " + text);
  post(alive_, [completion = std::move(completion)] { completion(true); });
}

void ScriptedEngine::findNext(bool backwards, std::function<void(bool)> completion) {
  findRequests_.push_back(backwards ? "previous" : "next");
  post(alive_, [completion = std::move(completion)] { completion(true); });
}

std::optional<base::URL> ScriptedEngine::URL() const {
  // `index_` stays -1 until the first load commits.
  if (index_ < 0) return std::nullopt;
  return history_[index_];
}

void ScriptedEngine::loadRequest(const base::URL& url) {
  // A history index of -1 asks for a new history entry after the current one.
  navigate(NavigationAction{url, NavigationType::Other, true, false, false}, -1);
}

void ScriptedEngine::loadHTMLString(const std::string& html, const base::URL& baseURL) {
  navigate(NavigationAction{baseURL, NavigationType::Other, true, false, false}, -1, html);
}

void ScriptedEngine::reload() {
  // Reloading passes the current index, so the history is left as it is. Without a page it does
  // nothing.
  if (auto url = URL()) navigate(NavigationAction{*url, NavigationType::Reload, true, false, false}, index_);
}

void ScriptedEngine::goBack() {
  // The target index is passed on, so a successful commit only moves `index_`.
  if (canGoBack()) navigate(NavigationAction{history_[index_ - 1], NavigationType::BackForward, true, false, false}, index_ - 1);
}

void ScriptedEngine::goForward() {
  if (canGoForward()) navigate(NavigationAction{history_[index_ + 1], NavigationType::BackForward, true, false, false}, index_ + 1);
}

void ScriptedEngine::simulateNavigation(const NavigationAction& action) { navigate(action, -1); }

// The host may answer the policy later, so its callback checks `alive` again before touching
// `this`. Denied, sub-frame and new-window actions are dropped without any load event.
void ScriptedEngine::navigate(const NavigationAction& action, int historyIndex, std::optional<std::string> html) {
  post(alive_, [this, action, historyIndex, html = std::move(html)] {
    std::weak_ptr<bool> alive = alive_;
    host_->decidePolicy(action, [this, alive, action, historyIndex, html](NavigationActionPolicy policy) {
      if (!alive.lock() || policy != NavigationActionPolicy::Allow || !action.mainFrame || action.newWindow) return;
      load(action.url, historyIndex, html);
    });
  });
}

// `loading_` and the start count are set before the host hears of the start, so the host already
// sees a loading engine.
void ScriptedEngine::load(const base::URL& url, int historyIndex, const std::optional<std::string>& html) {
  loading_ = true;
  ++startedLoads_;
  host_->engineDidStartLoad();
  auto then = [this, url, historyIndex](const Fetch& result) {
    loading_ = false;
    ++settledLoads_;
    // A failed load leaves `page_`, the history and `index_` as they were.
    if (result.error) {
      host_->engineDidFailLoad(*result.error);
      return;
    }
    page_ = result;
    host_->engineDidCommitLoad();
    // A new entry cuts off everything after the current one. For example, history [A,B,C] at index
    // 0 loading D erases from 1 and gives [A,D] at index 1.
    if (historyIndex < 0) {
      history_.erase(history_.begin() + (index_ + 1), history_.end());
      history_.push_back(url);
      index_ = static_cast<int>(history_.size()) - 1;
    } else {
      index_ = historyIndex;
    }
    // The configured size is reported as a scroll to the top, before the finish event.
    if (loadedContentSize_) host_->engineDidScroll({0, 0}, *loadedContentSize_);
    host_->engineDidFinishLoad();
  };
  if (!html) return fetchThen(url, std::move(then));
  // A page given as text arrives as if its base URL had answered with it.
  Fetch given{URLResponse{url, "text/html", static_cast<std::int64_t>(html->size()), "UTF-8"},
              base::Data(html->begin(), html->end()), std::nullopt, true};
  // The given page is already complete, but it is still queued so it settles on a later turn, as
  // fetched pages do.
  post(alive_, [given, then] { then(given); });
}

// The returned `Fetch` stays empty until the main loop runs the queued completion.
std::shared_ptr<ScriptedEngine::Fetch> ScriptedEngine::fetch(const base::URL& url) {
  auto result = std::make_shared<Fetch>();
  fetchThen(url, [result](const Fetch& done) { *result = done; });
  return result;
}

// The sink fills the shared `result` as the handler answers. Data chunks are appended in order,
// and both finishing and failing queue `done` with the result gathered so far.
void ScriptedEngine::fetchThen(const base::URL& url, std::function<void(const Fetch&)> done) {
  auto result = std::make_shared<Fetch>();
  auto finish = [alive = alive_, result, done] {
    // Tell on a later turn, as a page learns of its loads.
    post(alive, [result, done] { done(*result); });
  };
  URLSchemeTask::Sink sink{
      [result](const URLResponse& response) { result->response = response; },
      [result](const base::Data& data) { result->data.insert(result->data.end(), data.begin(), data.end()); },
      [result, finish] {
        result->finished = true;
        finish();
      },
      [result, finish](const base::Error& error) {
        result->error = error;
        finish();
      }};
  auto task = std::make_shared<URLSchemeTask>(url, std::move(sink));
  // If no handler takes the scheme, the task fails with an unsupported-URL error and reports it
  // through the error path.
  if (!host_->startSchemeTask(task)) task->didFailWithError(unsupportedURLError(url.absoluteString()));
}

// Unlike load events, this scroll reaches the host at once, inside the call.
void ScriptedEngine::simulatePageScroll(ui::Point offset, ui::Size contentSize) {
  host_->engineDidScroll(offset, contentSize);
}

}  // namespace testing_support
