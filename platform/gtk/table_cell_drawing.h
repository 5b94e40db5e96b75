#pragma once
// What a table cell shows that the model keeps as state rather than as views: its selection
// background, its accessory (the disclosure chevron, the checkmark, the detail button) and the
// separator line under it.
#include <gtk/gtk.h>

#include <optional>

#include "platform/gtk/drawing.h"
#include "platform/ui/table_view_cell.h"

namespace gtk {

// The colour of what a cell shows while its selection is shown: white on the selection's colour, as its
// texts are then (the tint of its marks and of its accessory view would vanish on a blue row); none
// while no selection is shown.
std::optional<ui::Color> selectedContentColor(const ui::TableViewCell& cell);
// That colour for a view that is a cell's accessory view; none for any other view.
std::optional<ui::Color> accessoryViewColor(const ui::View& view);

void drawCellDecorations(GtkSnapshot* snapshot, Textures& textures, const ui::TableViewCell& cell, ui::Size size);

}  // namespace gtk
