#pragma once
// A screen whose view is a table, the table's data source and delegate. The table loads its data the
// first time the screen appears (unless it has already), the selection is cleared each time the
// screen appears (when so asked), and the table follows the screen's editing state.
#include <memory>

#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace ui {

class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static std::shared_ptr<TableViewController> initWithStyle(TableViewStyle style);
  explicit TableViewController(TableViewStyle style = TableViewStyle::Plain) : style_(style) {}
  std::string className() const override { return "UITableViewController"; }

  TableViewStyle style() const { return style_; }
  // The view, loaded on first use.
  std::shared_ptr<TableView> tableView();

  bool clearsSelectionOnViewWillAppear() const { return clearsSelectionOnViewWillAppear_; }
  void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelectionOnViewWillAppear_ = clears; }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void setEditing(bool editing, bool animated) override;

  std::size_t tableViewNumberOfRowsInSection(TableView&, std::size_t) override { return 0; }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const base::IndexPath&) override { return nullptr; }

 private:
  TableViewStyle style_;
  bool clearsSelectionOnViewWillAppear_ = true;
};

}  // namespace ui
