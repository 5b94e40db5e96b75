#pragma once
// The controls of a table's row while the table is editing: a delete button at the row's leading edge
// where the row can be deleted (it commits the deletion at once: the desktop's form of the phone's
// minus and its confirmation button, whose title it takes as its tooltip), and a drag handle at the
// trailing edge where the row can move. The handle takes no input of its own: a drag that starts on
// it reaches the table as touches, which moves the row.
#include <gtk/gtk.h>

#include <memory>

#include "platform/ui/table_view_cell.h"

namespace gtk {

class CellEditingControls {
 public:
  explicit CellEditingControls(const std::shared_ptr<ui::TableViewCell>& cell);
  ~CellEditingControls();
  CellEditingControls(const CellEditingControls&) = delete;
  CellEditingControls& operator=(const CellEditingControls&) = delete;

  // Shows, hides and places the controls in the cell's widget as the cell's state says.
  void place(GtkWidget* container, const ui::TableViewCell& cell);
  // Puts the controls above the widgets of the cell's subviews.
  void raise(GtkWidget* container);

 private:
  GtkWidget* delete_;
  GtkWidget* handle_;
};

}  // namespace gtk
