/*
 * Runs page scripts synchronously by spinning the main run loop until their answer arrives, and
 * builds the toolkit's page questions on that: image paths (injecting the helper script when the
 * page lacks it), the selected text and its range, and whether a selection exists. It also clears
 * the selection and reads the current URL's parts. evalJavaScript is the one waiting point; each
 * page question that needs an answer goes through it, so each may run other main-loop work before
 * it returns.
 */
#include "toolkit/web/web_view_extensions.h"

#include <cstdint>
#include <future>

#include "platform/base/bundle.h"
#include "platform/base/file_helpers.h"
#include "platform/dispatch/run_loop.h"
#include "platform/web/script_call.h"
#include "toolkit/model/property_model.h"

namespace {

// Each wait slice runs the loop for this long before the page is checked again, so a page that
// went away is noticed within about one slice.
constexpr double kSliceSeconds = 0.01;

// Shared with the completion, so an answer that comes after the caller stopped waiting lands here,
// not on the caller's finished stack frame.
struct ResultSlot {
  // Set only by the completion; it separates "answered with no value" from "not answered yet",
  // which value alone cannot.
  bool done = false;
  std::optional<base::Value> value;
};

std::optional<std::string> readResource(const char* name, const char* type, const char* subdirectory) {
  auto path = base::Bundle::mainBundle().pathForResource(name, type, subdirectory);
  if (!path) return std::nullopt;
  return base::files::readWholeTextFile(*path, base::files::kSmallFileLimit);
}

}  // namespace

std::optional<base::Value> evalJavaScript(web::WebView& webView, const std::string& script) {
  auto slot = std::make_shared<ResultSlot>();
  // Work inside the wait may let the view go: its page is gone then.
  std::weak_ptr<web::WebView> view = webView.sharedAs<web::WebView>();
  // The page generation when the script is sent; any later generation is treated as the page being
  // gone.
  const std::uint64_t page = webView.pageGeneration();
  auto pageIsThere = [&] {
    auto shown = view.lock();
    return shown && shown->pageGeneration() == page;
  };
  webView.evaluateJavaScript(script, [slot](std::optional<base::Value> value) {
    slot->value = std::move(value);
    slot->done = true;
  });
  // However slow the page, its answer is waited for; only a page that is gone can no longer answer.
  auto& loop = dispatch::RunLoop::main();
  while (!slot->done && pageIsThere()) loop.runUntil(loop.now() + kSliceSeconds);
  // Still undone here means the page went away; the slot stays owned by the completion, which may
  // still fill it later.
  if (!slot->done) return std::nullopt;
  return slot->value;
}

std::optional<base::Value> wpj_webImagePaths(web::WebView& webView) {
  if (!dispatch::isMainThread()) {
    std::promise<std::optional<base::Value>> answer;
    auto future = answer.get_future();
    // Off the main thread, the whole call is posted to the main thread (where it takes the branch
    // below) and this thread blocks on the future; capturing by reference holds because this frame
    // waits until set_value.
    dispatch::RunLoop::main().post([&webView, &answer] { answer.set_value(wpj_webImagePaths(webView)); });
    return future.get();
  }
  // The typeof check lets the helper script be injected only when WPJGetImagePaths is not yet
  // defined; an unanswered check skips injection.
  auto type = evalJavaScript(webView, "typeof WPJGetImagePaths");
  if (type && type->string() && *type->string() == "undefined") {
    if (auto source = readResource("get_image_paths", "js", "UIWebViewPlusWPJHelperResources.bundle")) {
      webView.evaluateJavaScript(*source);
    }
  }
  auto answer = evalJavaScript(webView, "WPJGetImagePaths()");
  if (!answer || !answer->string()) return std::nullopt;
  // The answer is percent-encoded JSON: it is decoded, then parsed; a failed decode gives none.
  auto json = base::percentDecode(*answer->string());
  if (!json) return std::nullopt;
  return base::Value::fromJSON(*json);
}

std::optional<std::string> wpj_selectedText(web::WebView& webView) {
  auto answer = evalJavaScript(webView, "window.getSelection().toString()");
  if (!answer || !answer->string()) return std::nullopt;
  return *answer->string();
}

std::shared_ptr<WPJDOMTextRange> wpj_domTextRangeFromScriptAnswer(const std::optional<base::Value>& answer) {
  // None, a non-object answer, or an empty object all give no range.
  const base::Dictionary* entries = answer ? answer->dictionary() : nullptr;
  if (!entries || entries->empty()) return nullptr;
  return wpj_initWithDictionary<WPJDOMTextRange>(*entries);
}

std::shared_ptr<WPJDOMTextRange> wpj_selectionDOMTextRange(web::WebView& webView) {
  std::optional<std::string> text = wpj_selectedText(webView);
  // The text and the range are two separate waits, text first; the range takes that text as its
  // content, even when it is none.
  auto range = wpj_domTextRangeFromScriptAnswer(evalJavaScript(webView, web::scriptCall("WPJWebViewAnnotator.getSelectionDOMTextRange")));
  if (range) range->setContent(text);
  return range;
}

bool wpj_isSelectionActive(web::WebView& webView) {
  auto answer = evalJavaScript(webView, "window.getSelection().isCollapsed");
  if (!answer || !answer->isNumber()) return false;
  return !*answer->boolean();
}

void wpj_deselectTextWithCompletion(web::WebView& webView, std::function<void()> completion) {
  // Switching interaction off and on clears the selection on the phone; here the page is told to.
  webView.setUserInteractionEnabled(false);
  webView.evaluateJavaScript("window.getSelection().removeAllRanges()");
  std::weak_ptr<ui::View> weak = webView.sharedAs<ui::View>();
  // Interaction comes back on the next main-queue turn, and the completion is posted one turn
  // after that.
  dispatch::RunLoop::main().post([weak, completion = std::move(completion)] {
    if (auto view = weak.lock()) view->setUserInteractionEnabled(true);
    if (completion) dispatch::RunLoop::main().post(completion);
  });
}

std::optional<std::string> wpj_URLPath(const web::WebView& webView) {
  auto url = webView.URL();
  if (!url) return std::nullopt;
  return url->path();
}

std::optional<std::string> wpj_URLStringWithoutFragment(const web::WebView& webView) {
  auto url = webView.URL();
  if (!url) return std::nullopt;
  return url->withFragment(std::nullopt).absoluteString();
}

std::optional<std::string> wpj_URLFragment(const web::WebView& webView) {
  auto url = webView.URL();
  if (!url) return std::nullopt;
  return url->fragment();
}

std::optional<std::string> wpj_URLString(const web::WebView& webView) {
  auto url = webView.URL();
  if (!url) return std::nullopt;
  return url->absoluteString();
}

std::optional<std::string> wpj_URLPathWithFragment(const web::WebView& webView) {
  auto url = webView.URL();
  if (!url) return std::nullopt;
  // Without a fragment, the path alone; otherwise path, '#', fragment, e.g. path /a/b.html and
  // fragment c give /a/b.html#c.
  if (!url->fragment()) return url->path();
  return url->path() + "#" + *url->fragment();
}

