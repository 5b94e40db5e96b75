#include "platform/gtk/key_commands.h"

#include <gtk/gtk.h>

#include "platform/ui/application.h"

namespace gtk {

namespace {

void addShortcut(GtkShortcutController* controller, guint key, GdkModifierType modifiers, GtkShortcutFunc run,
                 gpointer data) {
  GtkShortcutAction* action = gtk_callback_action_new(run, data, nullptr);
  gtk_shortcut_controller_add_shortcut(controller, gtk_shortcut_new(gtk_keyval_trigger_new(key, modifiers), action));
}

void addCommand(GtkShortcutController* controller, guint key, GdkModifierType modifiers, const char* action) {
  addShortcut(
      controller, key, modifiers,
      +[](GtkWidget*, GVariant*, gpointer action) -> gboolean {
        return ui::Application::sharedApplication()->sendAction(static_cast<const char*>(action), nullptr, nullptr);
      },
      const_cast<char*>(action));
}

}  // namespace

void addKeyCommands(GtkWidget* window) {
  GtkEventController* controller = gtk_shortcut_controller_new();
  addCommand(GTK_SHORTCUT_CONTROLLER(controller), GDK_KEY_f, GDK_CONTROL_MASK, "find:");
  gtk_widget_add_controller(window, controller);
}

}  // namespace gtk
