// A table's mirror: its list (table_list.h) shows the table's rows, and each mirrored cell's widget
// goes into the row of its index path. Cells that leave for the table's reuse pool keep their widgets
// for when they come back, so scrolling builds nothing then.
#include <algorithm>

#include "platform/gtk/frame_container.h"
#include "platform/gtk/mirrors.h"
#include "platform/gtk/style.h"
#include "platform/gtk/table_list.h"
#include "platform/ui/table_view.h"

namespace gtk {

namespace {

// The widgets of the table's cells now on screen, with their rows.
std::vector<CellWidget> shownCells(Tree& tree, const std::weak_ptr<ui::TableView>& weak) {
  std::vector<CellWidget> cells;
  auto table = weak.lock();
  const Node* node = table ? tree.nodeOf(*table) : nullptr;
  if (!node) return cells;
  for (const auto* child : node->children) {
    const Node* shown = tree.nodeOf(*child);
    auto cell = shown && shown->mirror ? std::dynamic_pointer_cast<ui::TableViewCell>(shown->view.lock()) : nullptr;
    if (!cell || cell->isHidden() || cell->superview() != table) continue;
    if (auto path = table->indexPathForCell(*cell)) cells.push_back({*path, shown->mirror->widget(), cell->bounds().size});
  }
  return cells;
}

}  // namespace

TableMirror::TableMirror(const std::shared_ptr<ui::View>& table, Tree& tree)
    : TableMirror(std::make_unique<TableList>(std::static_pointer_cast<ui::TableView>(table),
                                              [&tree, weak = std::weak_ptr<ui::TableView>(
                                                          std::static_pointer_cast<ui::TableView>(table))] {
                                                return shownCells(tree, weak);
                                              }),
                  table, tree) {}

// The list holds its own reference to its widget, sunk already; the mirror's widget holds the list's.
TableMirror::TableMirror(std::unique_ptr<TableList> list, const std::shared_ptr<ui::View>& table, Tree& tree)
    : Mirror(makeViewContainer(table)), list_(std::move(list)), tree_(tree) {
  setStyledWidget(list_->widget());
  placeChild(widget(), list_->widget(), {});
}

TableMirror::~TableMirror() = default;

// A table's rows follow its geometry: the model scrolled when its bounds moved, and what lies over
// the list scrolled with them.
void TableMirror::refresh(const ui::View& view, const Changes& changes) {
  if (changes.ofItsController()) return;
  if (!changes.isNew() && changes.has("bounds")) list_->modelScrolled();
  ui::Size size = view.bounds().size;
  placeChild(widget(), list_->widget(), {size, {size.width / 2, size.height / 2}, {}});
  showBox(view);
  update(view);
  if (changes.has("bounds") || changes.has("frame")) placeOthers(view);
}

void TableMirror::update(const ui::View&) { list_->refresh(); }

// Only the scrolled window itself: its undershoot and overshoot nodes would take the background too.
std::string TableMirror::style(const ui::View& view) const {
  std::string box = boxStyle(view);
  return box.empty() ? std::string() : "scrolledwindow{" + box + "}";
}

void TableMirror::placeSubview(const ui::View& child, Mirror& mirror) {
  if (dynamic_cast<const ui::TableViewCell*>(&child)) {
    list_->placeCells();
    return;
  }
  auto table = child.superview();
  mirror.placeIn(widget(), child, table ? table->bounds().origin : ui::Point{});
}

void TableMirror::subviewsChanged(const ui::View& view, const std::vector<GtkWidget*>&) {
  list_->placeCells();
  placeOthers(view);
}

// In the model's order, after the list: the last lies on top.
void TableMirror::placeOthers(const ui::View& table) {
  GtkWidget* previous = list_->widget();
  for (const auto& subview : table.subviews()) {
    if (dynamic_cast<const ui::TableViewCell*>(subview.get())) continue;
    const Node* node = tree_.nodeOf(*subview);
    if (!node || !node->mirror) continue;
    GtkWidget* shown = node->mirror->widget();
    node->mirror->placeIn(widget(), *subview, table.bounds().origin);
    if (gtk_widget_get_prev_sibling(shown) != previous) gtk_widget_insert_after(shown, widget(), previous);
    previous = shown;
  }
}

bool TableMirror::keepsLeavingSubview(const ui::View& child) const {
  return !child.superview() && dynamic_cast<const ui::TableViewCell*>(&child);
}

void TableMirror::describe(WidgetState& state) const { state.items = list_->shownTexts(); }

}  // namespace gtk
