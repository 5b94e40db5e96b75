#pragma once
// The toolkit's extensions of the web view: synchronous evaluation on the main thread, the small page
// questions built on it (image paths, the selection) and accessors of the current URL's parts.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/value.h"
#include "platform/web/web_view.h"
#include "toolkit/model/wpj_dom_text_range.h"

// Main thread only: runs the main run loop in slices of 0.01 s until the script's answer, with no
// overall limit. The wait ends with none only when the page the script was sent to is gone: replaced
// by another page, its web process ended, or the view started afresh or let go. Other main-loop work
// (another evaluation included) can run inside the call.
std::optional<base::Value> evalJavaScript(web::WebView& webView, const std::string& script);

// The page's image paths through "get_image_paths.js" of the toolkit's script bundle (injected once
// when the page lacks it); from any thread but one the main thread waits for.
std::optional<base::Value> wpj_webImagePaths(web::WebView& webView);
std::optional<std::string> wpj_selectedText(web::WebView& webView);
bool wpj_isSelectionActive(web::WebView& webView);
// The selection as a range: the annotator script's description of it (an object with at least one
// entry) with the selected text as its content; none when nothing is selected.
std::shared_ptr<WPJDOMTextRange> wpj_selectionDOMTextRange(web::WebView& webView);
// A range from a page script's description of one: none unless it is an object with an entry.
std::shared_ptr<WPJDOMTextRange> wpj_domTextRangeFromScriptAnswer(const std::optional<base::Value>& answer);
// Clears the page's selection; the completion runs two main-queue turns later, never inside the call.
void wpj_deselectTextWithCompletion(web::WebView& webView, std::function<void()> completion = nullptr);

// The current URL's parts; none without a current URL.
std::optional<std::string> wpj_URLPath(const web::WebView& webView);
std::optional<std::string> wpj_URLStringWithoutFragment(const web::WebView& webView);
std::optional<std::string> wpj_URLFragment(const web::WebView& webView);
std::optional<std::string> wpj_URLString(const web::WebView& webView);
std::optional<std::string> wpj_URLPathWithFragment(const web::WebView& webView);
