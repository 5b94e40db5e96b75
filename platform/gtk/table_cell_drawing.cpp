/*
 * Draws a table cell's own decorations into a GtkSnapshot: a selection fill, the table's
 * single-line separator, and the standard accessory symbols. Selection shows only while the cell
 * is selected or highlighted and its selection style is not None. While it shows, content colours
 * turn white. The accessory symbols drawn here and a custom accessory view (through
 * accessoryViewColor) both take that white.
 */
#include "platform/gtk/table_cell_drawing.h"

#include <string>
#include <vector>

#include "platform/ui/table_view.h"

namespace gtk {

namespace {

// The accessory's symbols, each drawn at this size and this far from the cell's trailing edge.
constexpr double kSymbolSize = 14;
constexpr double kTrailingMargin = 16;

bool showsSelection(const ui::TableViewCell& cell) {
  return (cell.isSelected() || cell.isHighlighted()) && cell.selectionStyle() != ui::TableViewCellSelectionStyle::None;
}

}  // namespace

std::optional<ui::Color> selectedContentColor(const ui::TableViewCell& cell) {
  if (!showsSelection(cell)) return std::nullopt;
  return ui::Color::whiteColor();
}

std::optional<ui::Color> accessoryViewColor(const ui::View& view) {
  auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(view.superview());
  // Only the cell's own accessory view gets the override; any other subview, or a view whose
  // superview is not a cell, gets none.
  if (!cell || cell->accessoryView().get() != &view) return std::nullopt;
  return selectedContentColor(*cell);
}

void drawCellDecorations(GtkSnapshot* snapshot, Textures& textures, const ui::TableViewCell& cell, ui::Size size) {
  ui::TraitCollection traits = cell.traitCollection();
  // A selected or highlighted row stands on the selection's colour, under the white texts the cells
  // give themselves then.
  if (showsSelection(cell)) {
    // Gray style fills with system gray; any other style that shows selection uses the cell's
    // tint.
    ui::Color fill = cell.selectionStyle() == ui::TableViewCellSelectionStyle::Gray ? ui::Color::systemGrayColor()
                                                                                    : cell.tintColor();
    appendColor(snapshot, fill.resolvedColorWithTraitCollection(traits), {{0, 0}, size});
  }
  auto table = std::dynamic_pointer_cast<ui::TableView>(cell.superview());
  if (table && table->separatorStyle() == ui::TableViewCellSeparatorStyle::SingleLine) {
    double left = table->separatorInset().left;
    // A 1-pixel line along the bottom edge, from the left inset to the right edge; inset 16 in a
    // 320×44 cell gives x 16, y 43, width 304.
    appendColor(snapshot, ui::Color::separatorColor().resolvedColorWithTraitCollection(traits),
                ui::Rect::make(left, size.height - 1, size.width - left, 1));
  }
  // A custom accessory view or editing mode means no standard symbols are drawn.
  if (cell.accessoryView() || cell.isEditing()) return;
  struct Symbol {
    std::string name;
    ui::Color tint;
  };
  auto onSelection = selectedContentColor(cell);
  // On selection both colours become white; otherwise the checkmark and info symbols use the tint
  // and the chevron uses the tertiary label colour.
  ui::Color tint = onSelection.value_or(cell.tintColor()).resolvedColorWithTraitCollection(traits);
  ui::Color gray = onSelection.value_or(ui::Color::tertiaryLabelColor()).resolvedColorWithTraitCollection(traits);
  std::vector<Symbol> symbols;  // from the trailing edge inwards
  switch (cell.accessoryType()) {
    case ui::TableViewCellAccessoryType::DisclosureIndicator:
      symbols = {{"chevron.right", gray}};
      break;
    case ui::TableViewCellAccessoryType::Checkmark:
      symbols = {{"checkmark", tint}};
      break;
    case ui::TableViewCellAccessoryType::DetailButton:
      symbols = {{"info.circle", tint}};
      break;
    case ui::TableViewCellAccessoryType::DetailDisclosureButton:
      symbols = {{"chevron.right", gray}, {"info.circle", tint}};
      break;
    default:
      break;
  }
  // Symbols go right to left, each 14 wide with 8 between and centred vertically; in a 320-wide
  // cell the chevron sits at x 290 and the info circle at x 268.
  double right = size.width - kTrailingMargin;
  for (const auto& symbol : symbols) {
    ui::Rect rect = ui::Rect::make(right - kSymbolSize, (size.height - kSymbolSize) / 2, kSymbolSize, kSymbolSize);
    drawImage(snapshot, textures, ui::Image::systemImageNamed(symbol.name), rect, symbol.tint);
    right -= kSymbolSize + 8;
  }
}

}  // namespace gtk
