/*
 * Serves a plain WebKitWebView under its own scheme as a baseline beside the app's view. Requests
 * on that scheme are mapped back to the app's scheme, answered through the app's lookup, and their
 * bodies rewritten so links stay on the bare scheme. State holds the lookup, the widgets and the
 * load flags, and the scheme handler and the view's signals all point at it, so it sits behind a
 * unique_ptr whose address never moves. load() clears the flags, starts a load and runs the main
 * loop until a signal sets one or the deadline passes.
 */
#include "platform/gtk/bare_web_view.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "platform/dispatch/run_loop.h"

namespace gtk {

namespace {

constexpr const char* kAppScheme = "tomelet";

// Every "tomelet:" becomes the other scheme of the same length.
std::string rewritten(std::string text, const std::string& from, const std::string& to) {
  // The search resumes past the inserted text, so a replacement that itself contains `from` is not
  // matched again; "tomelet:a tomelet:b" gets two replacements.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::string BareWebView::bareURL(const std::string& appURL) {
  return rewritten(appURL, std::string(kAppScheme) + ":", std::string(kScheme) + ":");
}

struct BareWebView::State {
  Lookup lookup;
  WebKitWebView* view = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* row = nullptr;
  GtkWidget* beside = nullptr;
  int width = 0, height = 0;
  bool finished = false, failed = false;

  static void answer(WebKitURISchemeRequest* request, gpointer data) {
    auto* state = static_cast<State*>(data);
    std::string bareScheme = std::string(kScheme) + ":", appScheme = std::string(kAppScheme) + ":";
    // The request arrives on the bare scheme, but the lookup knows only the app's addresses, so
    // the URI is turned back first.
    auto found = state->lookup(rewritten(webkit_uri_scheme_request_get_uri(request), bareScheme, appScheme));
    if (found) found->bytes = rewritten(std::move(found->bytes), appScheme, bareScheme);
    if (!found) {
      // An unknown address fails the request rather than leaving it pending.
      GError* error = g_error_new_literal(g_quark_from_static_string("bare"), 1, "missing");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    GBytes* bytes = g_bytes_new(found->bytes.data(), found->bytes.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(found->bytes.size()));
    std::string type = found->MIMEType.empty() ? "application/octet-stream" : found->MIMEType;
    if (!found->charset.empty()) type += "; charset=" + found->charset;
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }
  static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<State*>(data)->finished = true;
  }
  static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
    static_cast<State*>(data)->failed = true;
    // Returning TRUE marks the failure as handled, so no further handler of the signal runs.
    return TRUE;
  }

  void makeView() {
    // The floating reference is sunk so the view survives removal from the row; dropView releases
    // it.
    view = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
    g_signal_connect(view, "load-changed", G_CALLBACK(loadChanged), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(loadFailed), this);
    gtk_widget_set_size_request(GTK_WIDGET(view), width, height);
    gtk_box_append(GTK_BOX(row), GTK_WIDGET(view));
  }
  // The app's widget is held here too: its engine may let it go (out of the row) first.
  void dropBeside() {
    if (gtk_widget_get_parent(beside) == row) gtk_box_remove(GTK_BOX(row), beside);
    g_object_unref(beside);
    beside = nullptr;
  }
  void dropView() {
    // Handlers go first so that stopping the load cannot set the flags for a view that is going
    // away.
    g_signal_handlers_disconnect_by_data(view, this);
    webkit_web_view_stop_loading(view);
    gtk_box_remove(GTK_BOX(row), GTK_WIDGET(view));
    g_object_unref(view);
    view = nullptr;
  }
};

BareWebView::BareWebView(Lookup lookup, GtkWidget* beside, int width, int height) : state_(std::make_unique<State>()) {
  if (!gtk_is_initialized()) gtk_init();
  state_->lookup = std::move(lookup);
  state_->width = width;
  state_->height = height;
  webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), kScheme, State::answer, state_.get(), nullptr);
  state_->row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  state_->beside = GTK_WIDGET(g_object_ref(beside));
  // Appended before the view is made, so the app's widget sits on the left.
  gtk_box_append(GTK_BOX(state_->row), beside);
  state_->makeView();
  state_->window = gtk_window_new();
  gtk_window_set_child(GTK_WINDOW(state_->window), state_->row);
  gtk_window_present(GTK_WINDOW(state_->window));
}

BareWebView::~BareWebView() {
  state_->dropView();
  state_->dropBeside();
  gtk_window_destroy(GTK_WINDOW(state_->window));
}

void BareWebView::showBeside(GtkWidget* beside) {
  if (beside == state_->beside) return;
  state_->dropBeside();
  state_->beside = GTK_WIDGET(g_object_ref(beside));
  // Prepended, because the bare view is already in the row and must stay on the right.
  gtk_box_prepend(GTK_BOX(state_->row), beside);
}

void BareWebView::renew() {
  state_->dropView();
  state_->makeView();
}

bool BareWebView::load(const std::string& url, double deadlineSeconds) {
  // Cleared so that a previous load's outcome cannot end this wait at once.
  state_->finished = state_->failed = false;
  webkit_web_view_load_uri(state_->view, bareURL(url).c_str());
  bool done = dispatch::RunLoop::main().runUntil([this] { return state_->finished || state_->failed; }, deadlineSeconds);
  // A failed load can also report finished, so `failed` is checked even when the wait ended in
  // time.
  return done && !state_->failed;
}

}  // namespace gtk
