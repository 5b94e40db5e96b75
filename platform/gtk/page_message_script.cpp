/*
 * Adds a script to each top-frame page of the WebKit view and registers a named message handler
 * whose messages reach `received` with `data` as its user data, so the script's `postMessage`
 * calls come back to native code.
 */
#include "platform/gtk/page_message_script.h"

#include <webkit/webkit.h>

#include <string>

namespace gtk {

void addPageMessageScript(WebKitWebView* view, const char* script, const char* handlerName, GCallback received,
                          gpointer data) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  // Injected at document start, in the top frame only, so the listeners are in place before the
  // page's own scripts run.
  WebKitUserScript* user = webkit_user_script_new(script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user);
  // The content manager holds its own reference to the script, so ours is dropped here.
  webkit_user_script_unref(user);
  webkit_user_content_manager_register_script_message_handler(content, handlerName, nullptr);
  // The detail after `::` limits the handler to messages posted to this name; the connection lasts
  // until it is disconnected, so `data` must outlive it or be disconnected first.
  g_signal_connect(content, (std::string("script-message-received::") + handlerName).c_str(), received, data);
}

}  // namespace gtk
