#pragma once
// A script the engine runs at the start of every top-level page, whose messages to the handler of the
// given name reach a callback of the program (with `data`).
#include <glib-object.h>

typedef struct _WebKitWebView WebKitWebView;

namespace gtk {

// `received` has the signature of "script-message-received": (WebKitUserContentManager*, JSCValue*, gpointer).
void addPageMessageScript(WebKitWebView* view, const char* script, const char* handlerName, GCallback received,
                          gpointer data);

}  // namespace gtk
