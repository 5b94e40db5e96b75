#pragma once
// What a table cell shows that the model keeps as state rather than as views: its selection
// background, its accessory (the disclosure chevron, the checkmark, the detail button) and the
// separator line under it.
#include <gtk/gtk.h>

#include "platform/gtk/drawing.h"
#include "platform/ui/table_view_cell.h"

namespace gtk {

void drawCellDecorations(GtkSnapshot* snapshot, Textures& textures, const ui::TableViewCell& cell, ui::Size size);

}  // namespace gtk
