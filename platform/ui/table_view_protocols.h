#pragma once
// What a table asks of its data source (sections, rows, cells, titles, the section index, edits) and
// tells or asks its delegate (heights, selection, editing, display). Each answer has the platform's
// default, so an implementation overrides only what it needs. Index paths are (section, row).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/index_path.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view_cell.h"

namespace ui {

class TableView;

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual std::size_t numberOfSectionsInTableView(TableView&) { return 1; }
  virtual std::size_t tableViewNumberOfRowsInSection(TableView&, std::size_t section) = 0;
  // Asked only for rows on screen; as a rule the cell comes from dequeueReusableCellWithIdentifier.
  virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const base::IndexPath&) = 0;
  virtual std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, std::size_t section) { return std::nullopt; }
  virtual std::optional<std::string> tableViewTitleForFooterInSection(TableView&, std::size_t section) { return std::nullopt; }
  // The titles of the index along the trailing edge; none: no index.
  virtual std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(TableView&) { return std::nullopt; }
  // The section a tapped index title stands for; -1: none (the table does not scroll).
  virtual long tableViewSectionForSectionIndexTitleAtIndex(TableView&, const std::string& title, std::size_t index) {
    return static_cast<long>(index);
  }
  virtual bool tableViewCanEditRowAtIndexPath(TableView&, const base::IndexPath&) { return true; }
  // Rows show a reorder control while editing only when they can move.
  virtual bool tableViewCanMoveRowAtIndexPath(TableView&, const base::IndexPath&) { return false; }
  // The user confirmed a deletion (or an insertion) of the row; the data source changes its data and
  // tells the table.
  virtual void tableViewCommitEditingStyleForRowAtIndexPath(TableView&, TableViewCellEditingStyle, const base::IndexPath&) {}
  // The user dragged a row to a new place; the table has moved the row already.
  virtual void tableViewMoveRowAtIndexPathToIndexPath(TableView&, const base::IndexPath& from, const base::IndexPath& to) {}
};

class TableViewDelegate : public ScrollViewDelegate {
 public:
  // None: the table's rowHeight (or, for rows sized by their content, the cell's own height).
  virtual std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const base::IndexPath&) { return std::nullopt; }
  virtual std::optional<double> tableViewHeightForHeaderInSection(TableView&, std::size_t section) { return std::nullopt; }
  virtual std::optional<double> tableViewHeightForFooterInSection(TableView&, std::size_t section) { return std::nullopt; }

  virtual void tableViewWillDisplayCellForRowAtIndexPath(TableView&, TableViewCell&, const base::IndexPath&) {}
  virtual void tableViewDidEndDisplayingCellForRowAtIndexPath(TableView&, TableViewCell&, const base::IndexPath&) {}

  // The row to select instead; none: no selection.
  virtual std::optional<base::IndexPath> tableViewWillSelectRowAtIndexPath(TableView&, const base::IndexPath& path) { return path; }
  virtual void tableViewDidSelectRowAtIndexPath(TableView&, const base::IndexPath&) {}
  virtual std::optional<base::IndexPath> tableViewWillDeselectRowAtIndexPath(TableView&, const base::IndexPath& path) { return path; }
  virtual void tableViewDidDeselectRowAtIndexPath(TableView&, const base::IndexPath&) {}
  virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(TableView&, const base::IndexPath&) {}

  virtual TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(TableView&, const base::IndexPath&) {
    return TableViewCellEditingStyle::Delete;
  }
  virtual std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, const base::IndexPath&) {
    return "Delete";
  }
  // Where a dragged row lands instead of the place the user proposes.
  virtual base::IndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPath(TableView&, const base::IndexPath& from,
                                                                             const base::IndexPath& proposed) {
    return proposed;
  }
};

}  // namespace ui
