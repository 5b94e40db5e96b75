#pragma once
// A table view shown by a GtkListView in a scrolled window. The list lists the table's rows and
// section ends (table_rows.h) and follows its batches in place, so GTK keeps the widgets of rows that
// stay and recycles its row widgets while scrolling; each row widget holds the widget of the model's
// cell for that row while the model has one (the model builds cells only for the rows it shows,
// which the scroll follower keeps where GTK shows them), and a header or footer its title.
// Pointer input is left to the window, which hit-tests the model: GTK's rows sit where the model's are.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/base/index_path.h"
#include "platform/gtk/scroll_follower.h"
#include "platform/ui/table_view.h"

namespace gtk {

struct CellWidget {
  base::IndexPath path;
  GtkWidget* widget;
  ui::Size size;
};

class TableList {
 public:
  // `cells` answers the widgets of the model's cells now on screen, with their rows.
  TableList(const std::shared_ptr<ui::TableView>& table, std::function<std::vector<CellWidget>()> cells);
  ~TableList();
  TableList(const TableList&) = delete;
  TableList& operator=(const TableList&) = delete;

  GtkWidget* widget() const { return scrolled_; }
  // The table's rows changed (or the table changed otherwise): the list follows, every row shown
  // takes its size and its cell again, the list its content and indicator insets.
  void refresh();
  // The cells moved or came and went: each goes into the row widget of its row.
  void placeCells();
  // The model scrolled.
  void modelScrolled();
  // For tests: moves GTK's list by `dy` as a scroll of the user's does.
  void scrollBy(double dy);
  // The first text of each row GTK has made, in the list's order (a title, or a cell's first label).
  std::vector<std::string> shownTexts() const;

  // How many row widgets the program's lists have made so far (GTK recycles them: scrolling a long
  // list makes none once the screen is filled).
  static std::size_t rowWidgetsMade();

  struct Glue;

 private:
  std::vector<ScrollAnchor> anchors() const;
  void applyInsets(const ui::TableView& table);
  void bindRow(GtkWidget* row, gpointer item);
  void sizeRow(GtkWidget* row, gpointer item);

  std::weak_ptr<ui::TableView> table_;
  std::function<std::vector<CellWidget>()> cells_;
  GListModel* rows_;
  GtkWidget* scrolled_;
  GtkWidget* list_;
  std::vector<std::pair<GtkWidget*, gpointer>> bound_;  // row widgets and the items they show
  std::unique_ptr<ScrollFollower> follower_;
};

}  // namespace gtk
