/*
 * Links the application model to desktop services: URLs open with the desktop's default handler,
 * idle is inhibited while the model disables the idle timer, and the light or dark style is kept
 * in step with libadwaita's style manager. The constructor installs the URL opener and listens to
 * the manager's dark flag; the destructor undoes both and ends any inhibit. activeWindowChanged
 * and idleTimerChanged keep inhibiting_ and cookie_ in step with the model's flag and the active
 * GTK window. interfaceStyleOverrideChanged forces a window's style on the manager, and
 * feedDesktopStyle passes the desktop's style to the model only while none is forced.
 */
#include "platform/gtk/desktop_services.h"

#include <adwaita.h>

#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"

namespace gtk {

namespace {

GtkWindow* activeWindow(GtkApplication* application) {
  // There is no window without an application, or when none of its windows is active.
  if (!application) return nullptr;
  for (GList* w = gtk_application_get_windows(application); w; w = w->next) {
    if (gtk_window_is_active(GTK_WINDOW(w->data))) return GTK_WINDOW(w->data);
  }
  return nullptr;
}

// The style a window asks for: its own override, else its root controller's.
ui::UserInterfaceStyle overrideOf(const ui::Window& window) {
  // An unspecified override falls through to the root controller's; with no root it stays
  // unspecified.
  if (window.overrideUserInterfaceStyle() != ui::UserInterfaceStyle::Unspecified)
    return window.overrideUserInterfaceStyle();
  auto root = window.rootViewController();
  return root ? root->overrideUserInterfaceStyle() : ui::UserInterfaceStyle::Unspecified;
}

}  // namespace

DesktopServices::DesktopServices(GtkApplication* application) : application_(application) {
  // A URL or a folder opens with the desktop's default handler for it (the in-app browser and the
  // file-sharing folder of the phone).
  ui::Application::sharedApplication()->setURLOpener([](const base::URL& url, std::function<void(bool)> done) {
    // The completion moves to the heap to survive until the async callback, which takes it into a
    // unique_ptr, calls it and deletes it.
    auto* held = new std::function<void(bool)>(std::move(done));
    GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gdk_display_get_default());
    g_app_info_launch_default_for_uri_async(
        url.absoluteString().c_str(), G_APP_LAUNCH_CONTEXT(context), nullptr,
        +[](GObject*, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
          GError* error = nullptr;
          // On failure the completion gets false after the error is logged and freed.
          bool opened = g_app_info_launch_default_for_uri_finish(result, &error);
          if (error) {
            g_warning("opening a URL: %s", error->message);
            g_error_free(error);
          }
          (*done)(opened);
        },
        held);
    g_object_unref(context);
  });
  darkHandler_ =
      g_signal_connect(adw_style_manager_get_default(), "notify::dark", G_CALLBACK(styleManagerDarkChanged), this);
  // The model gets the desktop's style once at start, not only on later changes.
  feedDesktopStyle();
}

DesktopServices::~DesktopServices() {
  g_signal_handler_disconnect(adw_style_manager_get_default(), darkHandler_);
  if (inhibiting_ && cookie_) gtk_application_uninhibit(application_, cookie_);
  ui::Application::sharedApplication()->setURLOpener(nullptr);
}

void DesktopServices::idleTimerChanged() { activeWindowChanged(); }

void DesktopServices::activeWindowChanged() {
  GtkWindow* active = activeWindow(application_);
  // Inhibiting needs a window to pass to GTK, so it is wanted only while the model disables the
  // idle timer and a window is active.
  bool wanted = ui::Application::sharedApplication()->isIdleTimerDisabled() && active;
  // With no change there is no call, so repeated notifications never stack inhibits.
  if (wanted == inhibiting_) return;
  inhibiting_ = wanted;
  if (wanted) {
    cookie_ =
        gtk_application_inhibit(application_, active, GTK_APPLICATION_INHIBIT_IDLE, "Tomelet keeps the screen awake");
  } else if (cookie_) {
    gtk_application_uninhibit(application_, cookie_);
    cookie_ = 0;
  }
}

void DesktopServices::interfaceStyleOverrideChanged() {
  auto app = ui::Application::sharedApplication();
  // Without a key window, the last unhidden window in the model's list decides.
  auto window = app->keyWindow();
  if (!window) {
    auto windows = app->windows();
    for (auto it = windows.rbegin(); it != windows.rend() && !window; ++it) {
      if (!(*it)->isHidden()) window = *it;
    }
  }
  ui::UserInterfaceStyle style = window ? overrideOf(*window) : ui::UserInterfaceStyle::Unspecified;
  AdwColorScheme scheme = style == ui::UserInterfaceStyle::Dark    ? ADW_COLOR_SCHEME_FORCE_DARK
                          : style == ui::UserInterfaceStyle::Light ? ADW_COLOR_SCHEME_FORCE_LIGHT
                                                                   : ADW_COLOR_SCHEME_DEFAULT;
  AdwStyleManager* manager = adw_style_manager_get_default();
  // An unchanged scheme ends here without feeding the style again.
  if (adw_style_manager_get_color_scheme(manager) == scheme) return;
  adw_style_manager_set_color_scheme(manager, scheme);
  feedDesktopStyle();
}

void DesktopServices::styleManagerDarkChanged(GObject*, GParamSpec*, gpointer self) {
  static_cast<DesktopServices*>(self)->feedDesktopStyle();
}

void DesktopServices::feedDesktopStyle() {
  // While a window forces a scheme, the style manager answers that scheme, not the desktop's.
  AdwStyleManager* manager = adw_style_manager_get_default();
  if (adw_style_manager_get_color_scheme(manager) != ADW_COLOR_SCHEME_DEFAULT) return;
  // The model receives the manager's dark flag as its light or dark style.
  ui::Application::sharedApplication()->setUserInterfaceStyle(
      adw_style_manager_get_dark(manager) ? ui::UserInterfaceStyle::Dark : ui::UserInterfaceStyle::Light);
}

}  // namespace gtk
