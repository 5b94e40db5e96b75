/*
 * Drives a WebKitGTK web view as the model's web engine. WebKitEngine owns the view and hands its
 * signals, through the static callbacks of Glue, to `host_`; the host's answers, which may come
 * later, go back to WebKit the same way. Requests for registered URL schemes find their engine by
 * web view in a process-wide map and are filled by the host's scheme tasks. Two scripts injected
 * into the page post scroll and selection reports, which arrive as messages. Script results and
 * print results are tied to shared tokens so that late ones are dropped, finds wait in a queue
 * answered in order, and `startAfresh` records a history item that fences off back and forward
 * moves.
 */
#include "platform/gtk/webkit_engine.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "platform/gtk/gtk_init.h"
#include "platform/gtk/page_edge_reporter.h"
#include "platform/gtk/page_message_script.h"
#include "platform/web/script_call.h"
#include "platform/web/web_view.h"

namespace gtk {

using namespace web;

namespace {

// The page reports where it is scrolled and how large its content is, whenever either changes.
constexpr const char* kScrollMessageName = "tomeletPageScroll";
// The message posts a four-number array, [scrollX, scrollY, scrollWidth, scrollHeight], which
// `Glue::scrollMessage` reads by index as the offset and the content size.
constexpr const char* kScrollReporterScript = R"JS(
(function () {
  // Every report is sent, even an unchanged one: the program may have moved the model meanwhile.
  function report() {
    var root = document.documentElement;
    if (!root) return;
    window.webkit.messageHandlers.tomeletPageScroll.postMessage(
        [window.scrollX, window.scrollY, root.scrollWidth, root.scrollHeight]);
  }
  window.addEventListener('scroll', report, {passive: true});
  window.addEventListener('resize', report);
  window.addEventListener('load', report);
  document.addEventListener('DOMContentLoaded', function () {
    report();
    if (window.ResizeObserver) new ResizeObserver(report).observe(document.documentElement);
  });
})();
)JS";

// The selection script posts either four numbers, [left, top, width, height], or an empty array;
// `Glue::selectionMessage` tells these apart by a length below 4.
constexpr const char* kSelectionMessageName = "tomeletPageSelection";
// The selection the user made, told once the pointer or Shift that made it is let go (then the page's
// selection holds what the user sees), as its rectangle in the viewport; an empty message once it
// has gone, however it went.
constexpr const char* kSelectionReporterScript = R"JS(
(function () {
  // What was told last: a selection told again unchanged (both clicks of a double click end in a
  // release) is not told twice, which would show its menu anew under the pointer.
  var told = null;
  function tell() {
    var selection = window.getSelection();
    if (!selection || selection.isCollapsed || selection.rangeCount === 0) {
      if (told) window.webkit.messageHandlers.tomeletPageSelection.postMessage([]);
      told = null;
      return;
    }
    var rect = selection.getRangeAt(0).getBoundingClientRect();
    var now = [rect.left, rect.top, rect.width, rect.height];
    if (told && told.join() === now.join()) return;
    told = now;
    window.webkit.messageHandlers.tomeletPageSelection.postMessage(now);
  }
  document.addEventListener('mouseup', function () { setTimeout(tell, 0); });
  document.addEventListener('keyup', function (event) { if (event.key === 'Shift') setTimeout(tell, 0); });
  document.addEventListener('selectionchange', function () {
    var selection = window.getSelection();
    if (told && (!selection || selection.isCollapsed)) tell();
  });
})();
)JS";

// Maps each live web view to its engine. The scheme handler is registered on the default context
// with no user data, so this map is its only way back to an engine. It is a function-local static,
// so it exists before the first engine adds itself.
std::map<WebKitWebView*, WebKitEngine*>& engines() {
  static std::map<WebKitWebView*, WebKitEngine*> map;
  return map;
}

// Carries the domain string over as a quark, casts the code to gint and takes the localized
// description as the message; the caller frees the result with g_error_free.
GError* toGError(const base::Error& error) {
  return g_error_new_literal(g_quark_from_string(error.domain.c_str()), static_cast<gint>(error.code),
                             error.localizedDescription().c_str());
}

// Keeps the GError's domain and code and adds the message (empty when null) and the failing URL
// under their keys. WebKit's cancelled-network error alone is remapped, to the URL domain's
// cancelled code, so the host sees the same cancellation it would from other engines.
base::Error fromGError(const GError* error, const std::string& failingURL) {
  base::Error mapped{g_quark_to_string(error->domain), error->code,
                     {{base::kLocalizedDescriptionKey, std::string(error->message ? error->message : "")},
                      {kURLErrorFailingURLErrorKey, failingURL}}};
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    mapped.domain = kURLErrorDomain;
    mapped.code = kURLErrorCancelled;
  }
  return mapped;
}

// Every WebKit type not listed here, such as a plain navigation, becomes Other.
NavigationType navigationType(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationType::LinkActivated;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return NavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NavigationType::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return NavigationType::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationType::FormResubmitted;
    default: return NavigationType::Other;
  }
}

// The platform carries booleans as numbers, inside arrays and objects too.
base::Value booleansAsNumbers(base::Value value) {
  // Arrays and dictionaries are rewritten in place, item by item, recursively; so [true, {"a":
  // false}] becomes [1, {"a": 0}]. Any other kind of value is returned as it came.
  if (value.isBool()) return base::Value(*value.boolean() ? 1 : 0);
  if (auto* array = value.array()) {
    for (auto& item : *array) item = booleansAsNumbers(std::move(item));
  } else if (auto* dictionary = value.dictionary()) {
    for (auto& [key, item] : *dictionary) item = booleansAsNumbers(std::move(item));
  }
  return value;
}

// Turns a script's result into a model value. Undefined, a function or a null pointer give no
// value at all, while a JS null gives an empty Value. Booleans become 1 or 0. A finite whole
// number below the bound becomes long long, so 3.0 → 3, while 2.5, NaN or a larger number stays a
// double. Objects and arrays go through JSON and then have their booleans rewritten.
std::optional<base::Value> toValue(JSCValue* value) {
  if (!value || jsc_value_is_undefined(value) || jsc_value_is_function(value)) return std::nullopt;
  if (jsc_value_is_null(value)) return base::Value();
  if (jsc_value_is_boolean(value)) return base::Value(jsc_value_to_boolean(value) ? 1 : 0);
  if (jsc_value_is_number(value)) {
    double d = jsc_value_to_double(value);
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9007199254740992.0) {
      return base::Value(static_cast<long long>(d));
    }
    return base::Value(d);
  }
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    base::Value result(std::string(text ? text : ""));
    g_free(text);
    return result;
  }
  // JSON is the path for objects and arrays; a value that will not serialize or parse gives no
  // value rather than a partial one.
  char* json = jsc_value_to_json(value, 0);
  if (!json) return std::nullopt;
  auto parsed = base::Value::fromJSON(json);
  g_free(json);
  if (!parsed) return std::nullopt;
  return booleansAsNumbers(std::move(*parsed));
}

// A file-chooser request held until it is answered; one dropped unanswered is cancelled.
struct ChooserHold {
  // Holds a reference to the request for as long as any copy of the shared_ptr lives, so the
  // destructor can still cancel it if the handler never answered.
  WebKitFileChooserRequest* request;
  bool answered = false;
  explicit ChooserHold(WebKitFileChooserRequest* r) : request(WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(r))) {}
  ~ChooserHold() {
    if (!answered) webkit_file_chooser_request_cancel(request);
    g_object_unref(request);
  }
};

// Keeps the URI scheme request alive while the sink's callbacks, which may run later, still need
// to finish it.
struct RequestHold {
  WebKitURISchemeRequest* request;
  explicit RequestHold(WebKitURISchemeRequest* r) : request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))) {}
  ~RequestHold() { g_object_unref(request); }
};

}  // namespace

// The static C callbacks WebKit calls. Nested in WebKitEngine, so they may reach its private
// state; each one gets the engine back from the user data passed at connect time.
struct WebKitEngine::Glue {
  static WebKitEngine* engineOf(gpointer data) { return static_cast<WebKitEngine*>(data); }

  // Fails the request at once when its view has no engine, the engine has no host, or the URI does
  // not parse as a URL. Otherwise the host's task streams a response and data into the sink, and
  // the sink answers WebKit when the task finishes or fails.
  static void schemeRequest(WebKitURISchemeRequest* request, gpointer) {
    std::string uri = webkit_uri_scheme_request_get_uri(request);
    auto it = engines().find(webkit_uri_scheme_request_get_web_view(request));
    auto url = base::URL::URLWithWebEngineString(uri);
    if (it == engines().end() || !it->second->host_ || !url) {
      GError* error = toGError(unsupportedURLError(uri));
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    // These three are shared by the sink's lambdas: the response comes first, the bytes are
    // appended chunk by chunk, and only the finish callback builds the answer.
    auto hold = std::make_shared<RequestHold>(request);
    auto response = std::make_shared<std::optional<URLResponse>>();
    auto bytes = std::make_shared<std::string>();
    URLSchemeTask::Sink sink{
        [response](const URLResponse& r) { *response = r; },
        [bytes](const base::Data& data) { bytes->append(data.begin(), data.end()); },
        [hold, response, bytes] {
          // The whole body is buffered, then handed over as one memory stream of known length. The
          // content type falls back to octet-stream and gains the charset when one is given, e.g.
          // "text/html" with "utf-8" becomes "text/html; charset=utf-8".
          GBytes* data = g_bytes_new(bytes->data(), bytes->size());
          GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
          WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes->size()));
          std::string contentType = "application/octet-stream";
          if (*response && !(*response)->MIMEType.empty()) contentType = (*response)->MIMEType;
          if (*response && !(*response)->textEncodingName.empty()) contentType += "; charset=" + (*response)->textEncodingName;
          // No HTTP headers: with headers the engine checks style sheets' types as a server's.
          webkit_uri_scheme_response_set_content_type(answer, contentType.c_str());
          webkit_uri_scheme_request_finish_with_response(hold->request, answer);
          g_object_unref(answer);
          g_object_unref(stream);
          g_bytes_unref(data);
        },
        [hold](const base::Error& error) {
          GError* gerror = toGError(error);
          webkit_uri_scheme_request_finish_error(hold->request, gerror);
          g_error_free(gerror);
        }};
    auto task = std::make_shared<URLSchemeTask>(*url, std::move(sink));
    // A task the host refuses fails through the sink's own error path, so WebKit is still
    // answered.
    if (!it->second->host_->startSchemeTask(task)) task->didFailWithError(unsupportedURLError(uri));
  }

  // WebKit gets FALSE for response decisions, so it handles those itself. Navigation and
  // new-window decisions are always claimed with TRUE and settled either now (ignored) or later by
  // the host.
  static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                               gpointer data) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* engine = engineOf(data);
    bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    WebKitNavigationAction* navigation =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(navigation));
    auto url = base::URL::URLWithWebEngineString(uri ? uri : "");
    if (!url || !engine->host_) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // A move through the history may not leave what was loaded since the view started afresh (the
    // desktop's own back button and keys move without asking the program).
    if (webkit_navigation_action_get_navigation_type(navigation) == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD &&
        engine->movesBehindFresh(uri ? uri : "")) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // WebKitGTK does not say which frame navigates; only a new-window request is known not to be the main frame.
    NavigationAction action{*url, navigationType(webkit_navigation_action_get_navigation_type(navigation)), !newWindow,
                            webkit_navigation_action_is_user_gesture(navigation) != FALSE, newWindow};
    // The decision is kept alive until the host answers; the shared flag makes a second answer
    // from the host a no-op, so the decision is used or ignored and unreferenced once.
    g_object_ref(decision);
    auto answered = std::make_shared<bool>(false);
    engine->host_->decidePolicy(action, [decision, newWindow, answered](NavigationActionPolicy policy) {
      if (*answered) return;
      *answered = true;
      // There is no window to open a new one in: such a request is only reported.
      if (policy == NavigationActionPolicy::Allow && !newWindow) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      g_object_unref(decision);
    });
    return TRUE;
  }

  // Start clears the failure mark from the last load. Finish is reported only when `loadFailed`
  // did not mark this load, so a failed load ends with a failure report and no finish report.
  static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* engine = engineOf(data);
    if (!engine->host_) return;
    if (event == WEBKIT_LOAD_STARTED) {
      engine->failedThisLoad_ = false;
      engine->host_->engineDidStartLoad();
    } else if (event == WEBKIT_LOAD_COMMITTED) {
      engine->host_->engineDidCommitLoad();
    } else if (event == WEBKIT_LOAD_FINISHED && !engine->failedThisLoad_) {
      engine->host_->engineDidFinishLoad();
    }
  }

  // Marks the load as failed before anything else, so even a navigation cancelled by policy, which
  // is not reported, produces no finish report either.
  static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingURI, GError* error, gpointer data) {
    auto* engine = engineOf(data);
    engine->failedThisLoad_ = true;
    // A navigation the delegate cancelled is not a failure of the page.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
      return TRUE;
    }
    if (engine->host_) engine->host_->engineDidFailLoad(fromGError(error, failingURI ? failingURI : ""));
    return TRUE;  // no built-in error page
  }

  static void webProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    auto* engine = engineOf(data);
    if (engine->host_) engine->host_->engineWebProcessDidTerminate();
  }

  // With no handler, FALSE lets WebKit show its own chooser. Otherwise the request is claimed and
  // held by ChooserHold until the handler answers.
  static gboolean runFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
    auto* engine = engineOf(data);
    if (!engine->fileChooserHandler_) return FALSE;
    FileChooserRequest asked;
    asked.selectMultiple = webkit_file_chooser_request_get_select_multiple(request) != FALSE;
    if (const gchar* const* types = webkit_file_chooser_request_get_mime_types(request))
      for (; *types; ++types) asked.MIMETypes.emplace_back(*types);
    auto hold = std::make_shared<ChooserHold>(request);
    // Only the first answer counts. An empty list cancels the request. For a single-choice request
    // only the first path is passed on; the array is null-terminated as WebKit requires, and
    // `paths` keeps the strings alive until the call returns.
    engine->fileChooserHandler_(asked, [hold, multiple = asked.selectMultiple](const std::vector<std::filesystem::path>& files) {
      if (hold->answered) return;
      hold->answered = true;
      if (files.empty()) {
        webkit_file_chooser_request_cancel(hold->request);
        return;
      }
      std::vector<std::string> paths;
      for (const auto& file : files) {
        paths.push_back(file.string());
        if (!multiple) break;
      }
      std::vector<const gchar*> list;
      for (const auto& path : paths) list.push_back(path.c_str());
      list.push_back(nullptr);
      webkit_file_chooser_request_select_files(hold->request, list.data());
    });
    return TRUE;
  }

  // Reads four numbers by index from the posted array and reports the first two as the scroll
  // offset and the last two as the content size.
  static void scrollMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    auto* engine = engineOf(data);
    if (!engine->host_ || !jsc_value_is_array(value)) return;
    double n[4] = {0, 0, 0, 0};
    for (guint i = 0; i < 4; ++i) {
      JSCValue* item = jsc_value_object_get_property_at_index(value, i);
      n[i] = jsc_value_to_double(item);
      g_object_unref(item);
    }
    engine->host_->engineDidScroll({n[0], n[1]}, {n[2], n[3]});
  }

  // An array shorter than four items is the script's "selection gone" message and reports no
  // rectangle; otherwise the rectangle is in viewport coordinates.
  static void selectionMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    auto* engine = engineOf(data);
    if (!engine->host_ || !jsc_value_is_array(value)) return;
    JSCValue* length = jsc_value_object_get_property(value, "length");
    bool empty = jsc_value_to_int32(length) < 4;
    g_object_unref(length);
    if (empty) return engine->host_->engineSelectionDidChange(std::nullopt);
    double n[4] = {0, 0, 0, 0};
    for (guint i = 0; i < 4; ++i) {
      JSCValue* item = jsc_value_object_get_property_at_index(value, i);
      n[i] = jsc_value_to_double(item);
      g_object_unref(item);
    }
    engine->host_->engineSelectionDidChange(ui::Rect{{n[0], n[1]}, {n[2], n[3]}});
  }

  // One pending script evaluation. `alive` watches the `pageScripts_` token that was current when
  // the call began, so a reply after `startAfresh` or destruction finds it expired.
  struct Evaluation {
    std::weak_ptr<bool> alive;
    ScriptCompletion completion;
  };

  // Takes back ownership of the Evaluation allocated in `evaluateJavaScript`, so it is freed
  // whatever happens. A script error frees the error and answers with no value; the completion may
  // be null, as it is for `scrollPageTo`.
  static void evaluated(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Evaluation> call(static_cast<Evaluation*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    std::optional<base::Value> answer;
    if (value) {
      answer = toValue(value);
      g_object_unref(value);
    }
    if (error) g_error_free(error);
    if (call->alive.lock() && call->completion) call->completion(std::move(answer));
  }

  // The match count is ignored: any match answers the oldest queued find with true.
  static void foundText(WebKitFindController*, guint, gpointer engine) { static_cast<WebKitEngine*>(engine)->answerFind(true); }
  static void failedToFindText(WebKitFindController*, gpointer engine) {
    static_cast<WebKitEngine*>(engine)->answerFind(false);
  }

  // One pending print answer. `alive` watches the engine's `alive_` token; the Pending is freed by
  // `answer`.
  struct Pending {
    std::weak_ptr<bool> alive;
    std::function<void(bool)> completion;
  };

  // Frees the Pending and calls its completion only while the engine's token still lives.
  static void answer(Pending* pending, bool found) {
    std::unique_ptr<Pending> owned(pending);
    if (owned->alive.lock() && owned->completion) owned->completion(found);
  }

  // Answers a print operation's end once, whichever way it ends; the operation goes with it.
  static void answerPrintOnce(WebKitPrintOperation* operation, Pending* pending) {
    struct Once {
      static void finished(WebKitPrintOperation* op, gpointer data) { finish(op, data, true); }
      static void failed(WebKitPrintOperation* op, GError*, gpointer data) { finish(op, data, false); }
      static void finish(WebKitPrintOperation* op, gpointer data, bool ok) {
        g_signal_handlers_disconnect_by_data(op, data);
        answer(static_cast<Pending*>(data), ok);
        g_object_unref(op);
      }
    };
    g_signal_connect(operation, "failed", G_CALLBACK(Once::failed), pending);
    g_signal_connect(operation, "finished", G_CALLBACK(Once::finished), pending);
  }
};

// Makes every WebView created afterwards through the default factory use a new WebKitEngine.
void WebKitEngine::installAsDefaultEngine() {
  WebView::setDefaultEngineFactory([] { return std::make_unique<WebKitEngine>(); });
}

// GTK must be set up before the web view exists. ref_sink turns the view's floating reference into
// the engine's own, which the destructor drops. The view is entered in the map at once, so scheme
// requests from its first load find this engine.
WebKitEngine::WebKitEngine() {
  ensureGtk();
  view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
  engines()[view_] = this;

  g_signal_connect(view_, "decide-policy", G_CALLBACK(Glue::decidePolicy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(Glue::loadChanged), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(Glue::loadFailed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(Glue::webProcessTerminated), this);
  g_signal_connect(view_, "run-file-chooser", G_CALLBACK(Glue::runFileChooser), this);
  // The page's menus are the program's own edit menus, shown by the presenter; WebKit's never show.
  g_signal_connect(view_, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  WebKitFindController* finder = webkit_web_view_get_find_controller(view_);
  g_signal_connect(finder, "found-text", G_CALLBACK(Glue::foundText), this);
  g_signal_connect(finder, "failed-to-find-text", G_CALLBACK(Glue::failedToFindText), this);

  // Both reporter scripts are added before any load. The edge reporter asks for `host_` through a
  // lambda each time, so it sees the host as it is when it reports.
  addPageMessageScript(view_, kScrollReporterScript, kScrollMessageName, G_CALLBACK(Glue::scrollMessage), this);
  addPageMessageScript(view_, kSelectionReporterScript, kSelectionMessageName, G_CALLBACK(Glue::selectionMessage), this);
  edges_ = std::make_unique<PageEdgeReporter>(view_, [this] { return host_; });

  // A default size request of 320×480 until the host sets a frame.
  setFrame({{0, 0}, {320, 480}});
}

// The engine keeps its own reference; whoever places the widget in a container does not take
// ownership away.
GtkWidget* WebKitEngine::widget() const { return GTK_WIDGET(view_); }

// The order matters. The tokens are reset first, so pending script and print completions are
// skipped. The engine leaves the map, so new scheme requests fail. Only then are the handlers
// whose data is this engine disconnected, the load stopped, the fence item released, and the view
// taken out of its parent before the last reference is dropped.
WebKitEngine::~WebKitEngine() {
  alive_.reset();
  pageScripts_.reset();
  edges_.reset();
  engines().erase(view_);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_find_controller(view_), this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
  webkit_web_view_stop_loading(view_);
  if (freshFrom_) g_object_unref(freshFrom_);
  // Taken out of whatever hosts it, then let go.
  GtkWidget* widget = GTK_WIDGET(view_);
  // A window's child must be cleared through the window; any other parent needs unparent.
  if (GtkWidget* parent = gtk_widget_get_parent(widget)) {
    if (GTK_IS_WINDOW(parent)) gtk_window_set_child(GTK_WINDOW(parent), nullptr);
    else gtk_widget_unparent(widget);
  }
  g_object_unref(view_);
}

// The process-wide set keeps a scheme from being registered twice on the default context: a second
// call for the same scheme returns at once.
void WebKitEngine::registerURLScheme(const std::string& scheme) {
  static std::set<std::string> registered;
  if (!registered.insert(scheme).second) return;
  webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), scheme.c_str(), Glue::schemeRequest,
                                         nullptr, nullptr);
}

// Each load goes through `decidePolicy`, so the host may still refuse it.
void WebKitEngine::loadRequest(const base::URL& url) { webkit_web_view_load_uri(view_, url.absoluteString().c_str()); }
void WebKitEngine::loadHTMLString(const std::string& html, const base::URL& baseURL) {
  webkit_web_view_load_html(view_, html.c_str(), baseURL.absoluteString().c_str());
}
void WebKitEngine::reload() { webkit_web_view_reload(view_); }
// The checks keep the fence set by `startAfresh` for the program's own moves; `decidePolicy` keeps
// it for moves made by the desktop.
void WebKitEngine::goBack() {
  if (canGoBack()) webkit_web_view_go_back(view_);
}
void WebKitEngine::goForward() {
  if (canGoForward()) webkit_web_view_go_forward(view_);
}

// WebKit's history cannot be emptied: what came before the item shown at the fresh start is fenced
// off instead. The first load after it drops the items forward of it; everything after it is new.
bool WebKitEngine::canGoBack() const {
  // Worked case: history A, B with B current; `startAfresh` fences B. Loading C makes B the back
  // item, so going back is refused. Loading D makes C the back item, and moving back to C is
  // allowed.
  if (!webkit_web_view_can_go_back(view_)) return false;
  if (!freshFrom_) return true;
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view_);
  return webkit_back_forward_list_get_current_item(list) != freshFrom_ &&
         webkit_back_forward_list_get_back_item(list) != freshFrom_;
}

// With the fenced item current, its forward items belong to the old content, so forward is
// refused.
bool WebKitEngine::canGoForward() const {
  if (!webkit_web_view_can_go_forward(view_)) return false;
  return !freshFrom_ || webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view_)) != freshFrom_;
}

// Any history move made while the fenced item is current is blocked. When the fenced item is the
// back item, a move is blocked only if its target URI equals that item's URI.
bool WebKitEngine::movesBehindFresh(const std::string& uri) const {
  if (!freshFrom_) return false;
  WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view_);
  if (webkit_back_forward_list_get_current_item(list) == freshFrom_) return true;
  WebKitBackForwardListItem* back = webkit_back_forward_list_get_back_item(list);
  return back == freshFrom_ && uri == webkit_back_forward_list_item_get_uri(back);
}

// Resets the engine for new content: loading stops, old script replies lose their token, queued
// finds are answered false, the search ends, the zoom returns to 1, and the current history item
// becomes the new fence.
void WebKitEngine::startAfresh() {
  webkit_web_view_stop_loading(view_);
  // Answers still due to the old page's scripts go unheard; its searches are answered as not found.
  pageScripts_ = std::make_shared<bool>(true);
  // The queue is moved out before any completion runs, so a completion that starts a new find
  // queues it for the new content rather than into the list being drained.
  auto finds = std::move(findAnswers_);
  findAnswers_.clear();
  for (auto& completion : finds)
    if (completion) completion(false);
  finishFind();
  searching_ = false;  // WebKit keeps the text searched last; a move goes on with it no more
  setZoomLevel(1);
  if (freshFrom_) g_object_unref(freshFrom_);
  // The item gets a reference of its own, released when it is replaced or the engine is destroyed;
  // it is null when the history is empty, which lifts the fence.
  freshFrom_ = webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view_));
  if (freshFrom_) g_object_ref(freshFrom_);
}

double WebKitEngine::zoomLevel() const { return webkit_web_view_get_zoom_level(view_); }
void WebKitEngine::setZoomLevel(double level) { webkit_web_view_set_zoom_level(view_, level); }
bool WebKitEngine::isLoading() const { return webkit_web_view_is_loading(view_); }

// A null or empty URI from the view means no URL rather than an empty one.
std::optional<base::URL> WebKitEngine::URL() const {
  const char* uri = webkit_web_view_get_uri(view_);
  if (!uri || !*uri) return std::nullopt;
  return base::URL::URLWithWebEngineString(uri);
}

// The Evaluation carries the current `pageScripts_` token and is freed in `Glue::evaluated`. The
// script is passed with its byte length.
void WebKitEngine::evaluateJavaScript(const std::string& script, ScriptCompletion completion) {
  auto* call = new Glue::Evaluation{pageScripts_, std::move(completion)};
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, Glue::evaluated, call);
}

// The frame is stored as given; the size request is rounded and held at 1 pixel or more, so 0.4 →
// 1 and 320.5 → 321.
void WebKitEngine::setFrame(ui::Rect frame) {
  frame_ = frame;
  int width = std::max(1, static_cast<int>(std::lround(frame.size.width)));
  int height = std::max(1, static_cast<int>(std::lround(frame.size.height)));
  gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
}

// Runs as a script with no completion; the page's scroll report then tells the host where it ended
// up.
void WebKitEngine::scrollPageTo(ui::Point offset) {
  evaluateJavaScript(scriptCall("window.scrollTo", {offset.x, offset.y}), nullptr);
}

void WebKitEngine::setViewportInsets(ui::EdgeInsets minimum, ui::EdgeInsets maximum) {
  // WebKitGTK has no viewport insets: the page's root keeps its content inside them instead.
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  // Every user style sheet on this view's content manager is removed first, so each call replaces
  // the padding sheet instead of stacking another. The padding comes from `maximum`, in top,
  // right, bottom, left order, to three decimals.
  webkit_user_content_manager_remove_all_style_sheets(content);
  char css[256];
  std::snprintf(css, sizeof css, "html{padding:%.3fpx %.3fpx %.3fpx %.3fpx !important;}", maximum.top, maximum.right,
                maximum.bottom, maximum.left);
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content, sheet);
  webkit_user_style_sheet_unref(sheet);
}

// Each search queues its completion for `answerFind`. It is case-insensitive, wraps around and
// counts matches without limit.
void WebKitEngine::findString(const std::string& text, bool backwards, std::function<void(bool)> completion) {
  searching_ = true;
  findAnswers_.push_back(std::move(completion));
  guint32 options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
  if (backwards) options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
  webkit_find_controller_search(webkit_web_view_get_find_controller(view_), text.c_str(), options, G_MAXUINT);
}

void WebKitEngine::findNext(bool backwards, std::function<void(bool)> completion) {
  WebKitFindController* finder = webkit_web_view_get_find_controller(view_);
  // With no search since the last fresh start, or no text held by the finder, it answers false at
  // once and queues nothing.
  if (!searching_ || !webkit_find_controller_get_search_text(finder)) {
    completion(false);
    return;
  }
  findAnswers_.push_back(std::move(completion));
  if (backwards) webkit_find_controller_search_previous(finder);
  else webkit_find_controller_search_next(finder);
}

void WebKitEngine::finishFind() { webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view_)); }

// Every search and move ends in one of the finder's two signals, in the order they were asked.
void WebKitEngine::answerFind(bool found) {
  if (findAnswers_.empty()) return;
  auto completion = std::move(findAnswers_.front());
  findAnswers_.pop_front();
  if (completion) completion(found);
}

void WebKitEngine::printWithDialog(GtkWindow* parent, std::function<void(bool)> completion) {
  // The dialog of our own rather than WebKit's, which would run a main loop of its own until it closes.
  GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, parent);
  gtk_print_unix_dialog_set_embed_page_setup(GTK_PRINT_UNIX_DIALOG(dialog), TRUE);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  struct Request {
    WebKitWebView* view;
    Glue::Pending* pending;
  };
  // The Request is owned by the response handler. It holds its own reference to the view, so
  // printing can start even if the engine has gone; the Pending's token still keeps a gone
  // engine's completion from being called.
  auto* request = new Request{WEBKIT_WEB_VIEW(g_object_ref(view_)), new Glue::Pending{alive_, std::move(completion)}};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, int response, gpointer data) {
                     std::unique_ptr<Request> request(static_cast<Request*>(data));
                     // Any response other than OK, including closing the dialog, answers false. On
                     // OK the dialog's settings and page setup are copied into a new operation
                     // before the dialog is destroyed.
                     if (response != GTK_RESPONSE_OK) {
                       Glue::answer(request->pending, false);
                     } else {
                       WebKitPrintOperation* operation = webkit_print_operation_new(request->view);
                       webkit_print_operation_set_print_settings(
                           operation, gtk_print_unix_dialog_get_settings(GTK_PRINT_UNIX_DIALOG(dialog)));
                       webkit_print_operation_set_page_setup(
                           operation, gtk_print_unix_dialog_get_page_setup(GTK_PRINT_UNIX_DIALOG(dialog)));
                       Glue::answerPrintOnce(operation, request->pending);
                       webkit_print_operation_print(operation);
                     }
                     g_object_unref(request->view);
                     gtk_window_destroy(GTK_WINDOW(dialog));
                   }),
                   request);
  gtk_window_present(GTK_WINDOW(dialog));
}

// Prints without a dialog to the given path as a PDF, through GTK's file printer. The path is
// turned into a file URI for the output setting.
void WebKitEngine::printToPDF(const std::filesystem::path& file, std::function<void(bool)> completion) {
  WebKitPrintOperation* operation = webkit_print_operation_new(view_);
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  // The operation keeps what it needs from the settings, so the local reference is dropped here.
  // The operation itself is released by `answerPrintOnce` when it finishes or fails.
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  Glue::answerPrintOnce(operation, new Glue::Pending{alive_, std::move(completion)});
  webkit_print_operation_print(operation);
}


}  // namespace gtk
