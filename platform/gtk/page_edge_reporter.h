#pragma once
// The real engine's half of the virtual overscroll: the scrolls a page receives while it rests on its
// top or bottom edge (wheel and touchpad deltas, as the engine scrolls them; Page Up and Page Down),
// and the start and end of touchpad scroll gestures, reported to the web view's host.
#include <functional>

#include "platform/web/web_engine.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GtkEventController GtkEventController;

namespace gtk {

class PageEdgeReporter {
 public:
  // `host` answers the host to report to (none: nothing is reported).
  PageEdgeReporter(WebKitWebView* view, std::function<web::WebEngineHost*()> host);
  ~PageEdgeReporter();
  PageEdgeReporter(const PageEdgeReporter&) = delete;
  PageEdgeReporter& operator=(const PageEdgeReporter&) = delete;

  struct Glue;

 private:
  WebKitWebView* view_;
  std::function<web::WebEngineHost*()> host_;
  GtkEventController* scrollController_ = nullptr;
};

}  // namespace gtk
