#include "platform/gtk/page_edge_reporter.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cmath>
#include <string>

#include "platform/gtk/page_message_script.h"

namespace gtk {

namespace {

constexpr const char* kEdgeMessageName = "tomeletPageEdge";
// Wheel deltas arrive in the page as the engine scrolls them (pixels), or in lines or pages, which
// the engine turns into 40 px a line and a page step of 7/8 of the view (at most 40 px overlap).
// Deltas are reported only while the document rests on an edge and no element under the pointer can
// still scroll that way; Page Up and Page Down only when nothing took the key first, at the start or
// end of the page along its lines' progression: its top and bottom, or for vertical writing (which
// the engine pages sideways) its right and left edge (left and right for vertical-lr).
constexpr const char* kEdgeReporterScript = R"JS(
(function () {
  function post(kind, delta) {
    window.webkit.messageHandlers.tomeletPageEdge.postMessage([kind, delta]);
  }
  function root() { return document.scrollingElement || document.documentElement; }
  function atTop() { return window.scrollY <= 0; }
  function atBottom() {
    var r = root();
    return !r || window.scrollY + window.innerHeight >= r.scrollHeight - 1;
  }
  // The page's writing mode is its body's (which the viewport takes), else its root's.
  function sideways() {
    var el = document.body || document.documentElement;
    var mode = el ? window.getComputedStyle(el).writingMode : '';
    if (/^(vertical|sideways)-rl$|^tb-rl$|^tb$/.test(mode)) return 'rl';
    if (/^(vertical|sideways)-lr$|^tb-lr$/.test(mode)) return 'lr';
    return '';
  }
  // How far the page is scrolled along its lines' progression, and how far it can be.
  function sidewaysPlace(direction) {
    var r = root(), room = r ? Math.max(r.scrollWidth - r.clientWidth, 0) : 0, x = window.scrollX;
    // Right-to-left pages scroll from 0 at their start to negative offsets.
    return {at: direction === 'rl' ? -x : x, room: room};
  }
  function atPageStart() {
    var direction = sideways();
    return direction ? sidewaysPlace(direction).at <= 1 : atTop();
  }
  function atPageEnd() {
    var direction = sideways();
    if (!direction) return atBottom();
    var place = sidewaysPlace(direction);
    return place.at >= place.room - 1;
  }
  function pageStep() {
    var h = window.innerHeight;
    return Math.max(h * 0.875, h - 40, 1);
  }
  function innerScrollerTakes(node, dy) {
    for (var el = node; el && el.nodeType === 1 && el !== root() && el !== document.body; el = el.parentElement) {
      var style = window.getComputedStyle(el);
      if (!/(auto|scroll)/.test(style.overflowY) || el.scrollHeight <= el.clientHeight) continue;
      if (dy < 0 ? el.scrollTop > 0 : el.scrollTop + el.clientHeight < el.scrollHeight - 1) return true;
    }
    return false;
  }
  window.addEventListener('wheel', function (e) {
    if (e.ctrlKey) return;
    var dy = e.deltaY;
    if (e.deltaMode === 1) dy *= 40;
    else if (e.deltaMode === 2) dy *= pageStep();
    if (!dy || !(atTop() || atBottom()) || innerScrollerTakes(e.target, dy)) return;
    post('wheel', dy);
  }, {passive: true});
  window.addEventListener('keydown', function (e) {
    if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
    var t = e.target;
    if (t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName || ''))) return;
    if (e.key === 'PageDown' && atPageEnd()) post('page', pageStep());
    else if (e.key === 'PageUp' && atPageStart()) post('page', -pageStep());
  });
})();
)JS";

bool fromTouchpad(GtkEventController* controller) {
  GdkDevice* device = gtk_event_controller_get_current_event_device(controller);
  return device && gdk_device_get_source(device) == GDK_SOURCE_TOUCHPAD;
}

}  // namespace

struct PageEdgeReporter::Glue {
  static void message(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    auto* reporter = static_cast<PageEdgeReporter*>(data);
    web::WebEngineHost* host = reporter->host_();
    if (!host || !jsc_value_is_array(value)) return;
    JSCValue* kindValue = jsc_value_object_get_property_at_index(value, 0);
    JSCValue* deltaValue = jsc_value_object_get_property_at_index(value, 1);
    char* kind = jsc_value_to_string(kindValue);
    double delta = jsc_value_to_double(deltaValue);
    g_object_unref(kindValue);
    g_object_unref(deltaValue);
    std::string name = kind ? kind : "";
    g_free(kind);
    if (!std::isfinite(delta) || delta == 0) return;
    if (name == "wheel") host->engineDidScrollPastEdge(delta);
    else if (name == "page") host->engineDidPageStepPastEdge(delta);
  }

  static void scrollBegan(GtkEventControllerScroll* controller, gpointer data) {
    auto* reporter = static_cast<PageEdgeReporter*>(data);
    if (!fromTouchpad(GTK_EVENT_CONTROLLER(controller))) return;
    if (web::WebEngineHost* host = reporter->host_()) host->engineScrollGestureDidBegin();
  }

  static void scrollEnded(GtkEventControllerScroll* controller, gpointer data) {
    auto* reporter = static_cast<PageEdgeReporter*>(data);
    if (!fromTouchpad(GTK_EVENT_CONTROLLER(controller))) return;
    if (web::WebEngineHost* host = reporter->host_()) host->engineScrollGestureDidEnd();
  }
};

PageEdgeReporter::PageEdgeReporter(WebKitWebView* view, std::function<web::WebEngineHost*()> host)
    : view_(view), host_(std::move(host)) {
  addPageMessageScript(view_, kEdgeReporterScript, kEdgeMessageName, G_CALLBACK(Glue::message), this);

  // The touchpad's begin and end are seen on their way to the page, which still scrolls by them.
  scrollController_ = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
  gtk_event_controller_set_propagation_phase(scrollController_, GTK_PHASE_CAPTURE);
  g_signal_connect(scrollController_, "scroll-begin", G_CALLBACK(Glue::scrollBegan), this);
  g_signal_connect(scrollController_, "scroll-end", G_CALLBACK(Glue::scrollEnded), this);
  gtk_widget_add_controller(GTK_WIDGET(view_), scrollController_);  // the widget owns it
}

PageEdgeReporter::~PageEdgeReporter() {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  g_signal_handlers_disconnect_by_data(content, this);
  webkit_user_content_manager_unregister_script_message_handler(content, kEdgeMessageName, nullptr);
  g_signal_handlers_disconnect_by_data(scrollController_, this);
  gtk_widget_remove_controller(GTK_WIDGET(view_), scrollController_);
}

}  // namespace gtk
