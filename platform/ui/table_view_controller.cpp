/*
 * Builds the table for a table screen. loadView makes a table of the screen's style, with the
 * controller as its data source and delegate, and copies the screen's editing state before
 * installing it. Later editing changes reach the table only once the view is loaded. Each
 * appearance loads data not yet loaded and, when asked, deselects every row.
 */
#include "platform/ui/table_view_controller.h"

namespace ui {

std::shared_ptr<TableViewController> TableViewController::initWithStyle(TableViewStyle style) {
  return std::make_shared<TableViewController>(style);
}

std::shared_ptr<TableView> TableViewController::tableView() { return std::static_pointer_cast<TableView>(view()); }

void TableViewController::loadView() {
  auto table = TableView::initWithFrame({}, style_);
  auto self = sharedAs<TableViewController>();
  table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
  table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
  table->setEditing(isEditing(), false);
  setView(table);
}

void TableViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  auto table = tableView();
  if (!table->hasLoadedData()) table->reloadData();
  if (clearsSelectionOnViewWillAppear_) {
    for (const auto& path : table->indexPathsForSelectedRows()) table->deselectRowAtIndexPath(path, animated);
  }
}

void TableViewController::setEditing(bool editing, bool animated) {
  ViewController::setEditing(editing, animated);
  if (isViewLoaded()) tableView()->setEditing(editing, animated);
}

}  // namespace ui
