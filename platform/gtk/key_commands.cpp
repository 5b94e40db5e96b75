#include "platform/gtk/key_commands.h"

#include <gtk/gtk.h>

#include "platform/gtk/presentations.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"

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

// The controller presented last over the key window's content; none when nothing is presented.
std::shared_ptr<ui::ViewController> topPresented() {
  auto window = ui::Application::sharedApplication()->keyWindow();
  auto top = window ? window->rootViewController() : nullptr;
  std::shared_ptr<ui::ViewController> presented;
  while (top) {
    auto next = top->presentedViewController();
    if (!next || next == top) break;
    presented = top = next;
  }
  return presented;
}

// Escape closes the sheet on top, as its Close or Cancel item would. Popovers and alerts close
// themselves on Escape; a key nothing here answers goes on to GTK.
gboolean closeSheet(GtkWidget*, GVariant*, gpointer) {
  auto sheet = topPresented();
  if (!sheet || std::dynamic_pointer_cast<ui::AlertController>(sheet)) return FALSE;
  auto presentation = sheet->presentationController();
  if (!presentation || presentation->shownStyle() == ui::ModalPresentationStyle::Popover) return FALSE;
  // While it is still coming, once it has come: a reader who presses Escape as soon as the sheet
  // shows is not ignored.
  onceStill(sheet, [weak = std::weak_ptr<ui::ViewController>(sheet)] {
    if (auto sheet = weak.lock(); sheet && sheet->presentingViewController()) sheet->dismiss(true);
  });
  return TRUE;
}

// The table being edited in the view's tree that has a selected row; none when there is none.
std::shared_ptr<ui::TableView> editedTableIn(const std::shared_ptr<ui::View>& view) {
  if (!view || view->isHidden()) return nullptr;
  auto table = std::dynamic_pointer_cast<ui::TableView>(view);
  if (table && table->isEditing() && table->indexPathForSelectedRow()) return table;
  for (const auto& subview : view->subviews())
    if (auto found = editedTableIn(subview)) return found;
  return nullptr;
}

// Delete on the selected row of a table being edited deletes it, as the row's delete control does
// (the desktop's key for it); elsewhere the key goes on to GTK.
gboolean deleteSelectedRow(GtkWidget*, GVariant*, gpointer) {
  auto sheet = topPresented();
  auto window = ui::Application::sharedApplication()->keyWindow();
  auto table = editedTableIn(sheet ? sheet->view() : window);
  auto path = table ? table->indexPathForSelectedRow() : std::nullopt;
  if (!path || !table->showsDeleteControlForRowAtIndexPath(*path)) return FALSE;
  return table->simulateDeleteRowAtIndexPath(*path);
}

}  // namespace

void addKeyCommands(GtkWidget* window) {
  GtkEventController* controller = gtk_shortcut_controller_new();
  addCommand(GTK_SHORTCUT_CONTROLLER(controller), GDK_KEY_f, GDK_CONTROL_MASK, "find:");
  addShortcut(GTK_SHORTCUT_CONTROLLER(controller), GDK_KEY_Escape, GdkModifierType(0), closeSheet, nullptr);
  addShortcut(GTK_SHORTCUT_CONTROLLER(controller), GDK_KEY_Delete, GdkModifierType(0), deleteSelectedRow, nullptr);
  addShortcut(GTK_SHORTCUT_CONTROLLER(controller), GDK_KEY_KP_Delete, GdkModifierType(0), deleteSelectedRow, nullptr);
  gtk_widget_add_controller(window, controller);
}

}  // namespace gtk
