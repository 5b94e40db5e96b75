/*
 * Keeps a delete button and a drag handle for one table cell, shown only while the cell is editing
 * and its table allows them for the row. place() works out visibility and positions from the cell
 * and its table, and moves both widgets into the given container whenever they are not already
 * there. raise() keeps them as the container's last children so they draw above the subviews'
 * widgets.
 */
#include "platform/gtk/cell_editing_controls.h"

#include "platform/gtk/frame_container.h"
#include "platform/gtk/mirror.h"
#include "platform/ui/table_view.h"

namespace gtk {

namespace {

constexpr double kDeleteButtonSize = 32;
constexpr double kHandleSize = 16;

std::shared_ptr<ui::TableView> tableOf(const ui::TableViewCell& cell) {
  return std::dynamic_pointer_cast<ui::TableView>(cell.superview());
}

}  // namespace

CellEditingControls::CellEditingControls(const std::shared_ptr<ui::TableViewCell>& cell)
    : delete_(g_object_ref_sink(gtk_button_new_from_icon_name("user-trash-symbolic"))),
      handle_(g_object_ref_sink(gtk_image_new_from_icon_name("list-drag-handle-symbolic"))) {
  for (const char* css : {"circular", "destructive-action"}) gtk_widget_add_css_class(delete_, css);
  gtk_widget_set_focus_on_click(delete_, FALSE);
  // Not a target, so a press on the handle falls through to the widgets beneath it.
  gtk_widget_set_can_target(handle_, FALSE);
  gtk_widget_add_css_class(handle_, "dim-label");
  connectToView(delete_, "clicked", cell, [](ui::View& view) {
    auto& row = static_cast<ui::TableViewCell&>(view);
    auto table = tableOf(row);
    // A cell that is no longer in a table, or is not found in it, makes the click do nothing.
    auto path = table ? table->indexPathForCell(row) : std::nullopt;
    if (path) table->simulateDeleteRowAtIndexPath(*path);
  });
  setShown(delete_, false);
  setShown(handle_, false);
}

CellEditingControls::~CellEditingControls() {
  removeFromParent(delete_);
  removeFromParent(handle_);
  g_object_unref(delete_);
  g_object_unref(handle_);
}

void CellEditingControls::place(GtkWidget* container, const ui::TableViewCell& cell) {
  auto table = tableOf(cell);
  auto path = table ? table->indexPathForCell(cell) : std::nullopt;
  const ui::Size size = cell.bounds().size;
  const bool deletes = path && cell.isEditing() && table->showsDeleteControlForRowAtIndexPath(*path);
  const bool moves = path && cell.isEditing() && cell.showsReorderControl();
  // Out of editing (most of the time) a move of the row costs nothing here.
  if (!deletes && !moves && !gtk_widget_get_visible(delete_) && !gtk_widget_get_visible(handle_)) return;
  if (gtk_widget_get_parent(delete_) != container) {
    // Attached with empty geometry; real places are set below, only for the controls that show.
    placeChild(container, delete_, {});
    placeChild(container, handle_, {});
  }
  if (deletes) {
    std::string title = table->titleForDeleteConfirmationButtonForRowAtIndexPath(*path);
    gtk_widget_set_tooltip_text(delete_, title.c_str());
    // The button is centred half the editing control's width in from the leading edge, at mid
    // height: a 44-high cell puts it at y 22.
    placeChild(container, delete_,
               {{kDeleteButtonSize, kDeleteButtonSize}, {ui::TableViewCell::kEditingControlWidth / 2, size.height / 2}, {}});
  }
  if (moves) {
    placeChild(container, handle_,
               {{kHandleSize, kHandleSize}, {size.width - ui::TableViewCell::kReorderControlWidth / 2, size.height / 2}, {}});
  }
  setShown(delete_, deletes);
  setShown(handle_, moves);
  raise(container);
}

void CellEditingControls::raise(GtkWidget* container) {
  if (gtk_widget_get_parent(delete_) != container) return;
  if (gtk_widget_get_last_child(container) == handle_ && gtk_widget_get_prev_sibling(handle_) == delete_) return;
  // Inserting before nullptr appends, so delete then handle end up last, with the handle on top.
  gtk_widget_insert_before(delete_, container, nullptr);
  gtk_widget_insert_before(handle_, container, nullptr);
}

}  // namespace gtk
