#include "platform/gtk/program_probe.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/gtk/mirror.h"
#include "platform/gtk/widget_text.h"
#include "platform/gtk/x11.h"

namespace gtk {

namespace {

namespace fs = std::filesystem;

fs::path gDir;
bool gFirstFrameWritten = false;
// What the last painted frame showed, for the timeline.
bool gShowedLoading = false;
std::string gShownPage;

void addToTimeline(const std::string& what) {
  std::ofstream out(gDir / "timeline", std::ios::binary | std::ios::app);
  out << g_get_monotonic_time() << ' ' << what << '\n';
}

// Written whole or not at all: the reader waits for the name to appear.
void writeWhole(const std::string& name, const std::string& text) {
  fs::path temporary = gDir / (name + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return;
  }
  std::error_code error;
  fs::rename(temporary, gDir / name, error);
}

std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string detailsOf(GtkWidget* widget) {
  std::string details;
  auto add = [&](const std::string& key, const std::string& value) {
    if (value.empty()) return;
    if (!details.empty()) details += ';';
    details += key + "=" + value;
  };
  if (WEBKIT_IS_WEB_VIEW(widget)) {
    auto* view = WEBKIT_WEB_VIEW(widget);
    const char* uri = webkit_web_view_get_uri(view);
    add("uri", uri ? uri : "");
    add("loading", webkit_web_view_is_loading(view) ? "1" : "0");
  }
  if (GTK_IS_IMAGE(widget) && gtk_image_get_storage_type(GTK_IMAGE(widget)) == GTK_IMAGE_ICON_NAME)
    add("icon", gtk_image_get_icon_name(GTK_IMAGE(widget)));
  if (GTK_IS_IMAGE(widget) && gtk_image_get_storage_type(GTK_IMAGE(widget)) == GTK_IMAGE_GICON) {
    gchar* name = g_icon_to_string(gtk_image_get_gicon(GTK_IMAGE(widget)));
    add("icon", name ? name : "");
    g_free(name);
  }
  add("body", stringProperty(widget, "body"));
  if (!gtk_widget_get_can_target(widget)) add("target", "0");
  // A window or popover that has the keyboard, or the widget in it that takes the keys.
  if (GTK_IS_NATIVE(widget) ? (gtk_widget_get_state_flags(widget) & GTK_STATE_FLAG_FOCUS_WITHIN) != 0
                            : gtk_widget_has_focus(widget))
    add("focus", "1");
  if (const char* tooltip = gtk_widget_get_tooltip_text(widget)) add("tooltip", tooltip);
  if (GTK_IS_LABEL(widget) && gtk_widget_get_mapped(widget) && isDrawnCut(GTK_LABEL(widget))) add("cut", "1");
  return details;
}

void dumpWidget(GtkWidget* widget, int depth, std::ostringstream& out) {
  unsigned long xWindow = 0;
  graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, 0, 0);
  if (GtkNative* native = gtk_widget_get_native(widget)) {
    xWindow = x11WindowOf(gtk_native_get_surface(native));
    if (gtk_widget_compute_bounds(widget, GTK_WIDGET(native), &bounds)) {
      double dx = 0, dy = 0;
      gtk_native_get_surface_transform(native, &dx, &dy);
      bounds.origin.x += static_cast<float>(dx);
      bounds.origin.y += static_cast<float>(dy);
    }
  }
  out << depth << '\t' << G_OBJECT_TYPE_NAME(widget) << '\t' << (gtk_widget_get_mapped(widget) ? 1 : 0) << '\t'
      << xWindow << '\t' << static_cast<int>(bounds.origin.x) << '\t' << static_cast<int>(bounds.origin.y) << '\t'
      << static_cast<int>(bounds.size.width) << '\t' << static_cast<int>(bounds.size.height) << '\t'
      << oneLine(shownText(widget)) << '\t' << oneLine(detailsOf(widget)) << '\n';
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    dumpWidget(child, depth + 1, out);
}

gboolean writeWidgets(gpointer) {
  std::ostringstream out;
  GListModel* windows = gtk_window_get_toplevels();
  for (guint i = 0, n = g_list_model_get_n_items(windows); i < n; ++i) {
    auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
    dumpWidget(window, 0, out);
    g_object_unref(window);
  }
  writeWhole("widgets", out.str());
  return G_SOURCE_CONTINUE;
}

// A list row is drawn: a label with text, mapped, inside a list view.
bool showsListRowText(GtkWidget* widget, bool inList) {
  if (!gtk_widget_get_mapped(widget)) return false;
  inList = inList || GTK_IS_LIST_VIEW(widget);
  if (inList && GTK_IS_LABEL(widget) && *gtk_label_get_text(GTK_LABEL(widget))) return true;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    if (showsListRowText(child, inList)) return true;
  return false;
}

// The loading display's line as the program shows it in English, the language its tests and
// benchmarks run in.
constexpr std::string_view kLoadingText = "LOADING...";

// What a painted window shows of a page being opened: a loading display (a spinning spinner, or the
// loading line), and the address of a page a web view shows loaded.
void findLoadingAndPage(GtkWidget* widget, bool& loading, std::string& page) {
  if (!gtk_widget_get_mapped(widget)) return;
  if (GTK_IS_SPINNER(widget) && gtk_spinner_get_spinning(GTK_SPINNER(widget))) loading = true;
  if (GTK_IS_LABEL(widget) && gtk_label_get_text(GTK_LABEL(widget)) == kLoadingText) loading = true;
  if (WEBKIT_IS_WEB_VIEW(widget) && !webkit_web_view_is_loading(WEBKIT_WEB_VIEW(widget))) {
    const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(widget));
    if (uri && std::string_view(uri).starts_with("tomelet:")) page = uri;
  }
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    findLoadingAndPage(child, loading, page);
}

// After a frame has been painted: the first one with a list row's text in it is the program's first
// useful picture; what it shows of a page being opened goes into the timeline.
void afterPaint(GdkFrameClock*, gpointer window) {
  if (!gFirstFrameWritten && showsListRowText(GTK_WIDGET(window), false)) {
    gFirstFrameWritten = true;
    writeWhole("first-frame", std::to_string(g_get_monotonic_time()) + "\n");
  }
  bool loading = false;
  std::string page;
  findLoadingAndPage(GTK_WIDGET(window), loading, page);
  if (loading && !gShowedLoading) addToTimeline("loading");
  if (!page.empty() && page != gShownPage) addToTimeline("page " + page);
  gShowedLoading = loading;
  if (!page.empty()) gShownPage = page;
}

void watchFrames(GtkWidget* window) {
  g_signal_connect(gtk_widget_get_frame_clock(window), "after-paint", G_CALLBACK(afterPaint), window);
  // Presses are seen before any widget of the window takes them, and go on to it untouched.
  GtkEventController* press = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(press, GTK_PHASE_CAPTURE);
  g_signal_connect(press, "event", asCallback(+[](GtkEventControllerLegacy*, GdkEvent* event, gpointer) -> gboolean {
                     if (gdk_event_get_event_type(event) == GDK_BUTTON_PRESS) addToTimeline("press");
                     return FALSE;
                   }),
                   nullptr);
  gtk_widget_add_controller(window, press);
}

void watchWindows(GListModel* windows, guint, guint, guint, gpointer) {
  for (guint i = 0, n = g_list_model_get_n_items(windows); i < n; ++i) {
    auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
    if (!g_object_get_data(G_OBJECT(window), "tomelet-probe")) {
      g_object_set_data(G_OBJECT(window), "tomelet-probe", window);
      if (gtk_widget_get_realized(window)) watchFrames(window);
      else g_signal_connect(window, "realize", asCallback(+[](GtkWidget* realized, gpointer) { watchFrames(realized); }), nullptr);
    }
    g_object_unref(window);
  }
}

}  // namespace

void installProgramProbe() {
  const char* dir = std::getenv("TOMELET_PROBE_DIR");
  if (!dir || !*dir || !gDir.empty()) return;
  gDir = dir;
  g_unix_signal_add(SIGUSR2, writeWidgets, nullptr);
  writeWhole("ready", "");
  GListModel* windows = gtk_window_get_toplevels();
  g_signal_connect(windows, "items-changed", G_CALLBACK(watchWindows), nullptr);
  watchWindows(windows, 0, 0, 0, nullptr);
}

}  // namespace gtk
