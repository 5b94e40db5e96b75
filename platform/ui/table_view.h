#pragma once
// A list of rows in sections, plain or grouped, filled by a data source (held weakly) and steered by a
// delegate (held weakly; also the scroll view's delegate). The table keeps its own view of the data —
// the row count of each section, header and footer titles, row heights — taken when it loads and
// changed only by reloadData and by batches of row and section changes, which it checks against the
// data source as the platform does; the delegate's row heights are asked again when the table's width
// changes, as heights that wrap text depend on it. It builds cells only for the rows on screen, reusing the cells of
// rows that left it, and reports every change of rows, selection and editing through the change notice.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/index_path.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view_batch.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/table_view_protocols.h"

namespace ui {

enum class TableViewStyle { Plain, Grouped, InsetGrouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewCellSeparatorStyle { None, SingleLine };

// What the presenter reads to mirror a change of rows: a reload, or one applied batch.
struct TableViewRowsChange {
  bool reload = false;
  TableViewBatch batch;
  // The row count of each section before the change (none for a reload) and after it.
  std::vector<std::size_t> rowsBefore, rowsAfter;
};

class TableView : public ScrollView {
 public:
  // A height that follows the content (rows: the cell's own height; headers: the title's).
  static constexpr double kAutomaticDimension = -1;
  // Posted (object: the table) after the user changed the selection.
  static inline const std::string kSelectionDidChangeNotification = "UITableViewSelectionDidChangeNotification";
  // The index title that stands for the search field above the list (drawn as a magnifier).
  static inline const std::string kIndexSearch = "{search}";

  static std::shared_ptr<TableView> initWithFrame(Rect frame, TableViewStyle style = TableViewStyle::Plain);
  explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);
  ~TableView() override;
  std::string className() const override { return "UITableView"; }

  TableViewStyle style() const { return style_; }
  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

  // --- data, as the table sees it (loaded from the data source on first need)
  // Forgets rows, cells and selection and asks the data source again.
  void reloadData();
  void reloadSectionIndexTitles();
  bool hasLoadedData() const { return loaded_; }
  std::size_t numberOfSections();
  std::size_t numberOfRowsInSection(std::size_t section);
  std::optional<std::string> headerTitleForSection(std::size_t section);
  std::optional<std::string> footerTitleForSection(std::size_t section);
  const std::optional<std::vector<std::string>>& sectionIndexTitles();

  // --- cells
  void registerCellClass(TableViewCell::Factory factory, const std::string& identifier);
  // A cell of the reuse pool (prepared for reuse), else a new one of the registered class, else none.
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
  // The same; raises the platform's exception when nothing is registered for the identifier.
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                              const base::IndexPath& indexPath);
  // The cell of a row on screen; none for other rows.
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const base::IndexPath& indexPath);
  std::vector<std::shared_ptr<TableViewCell>> visibleCells();
  std::vector<base::IndexPath> indexPathsForVisibleRows();
  std::optional<base::IndexPath> indexPathForCell(const TableViewCell& cell) const;

  // --- geometry
  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  double estimatedRowHeight() const { return estimatedRowHeight_; }
  void setEstimatedRowHeight(double height);
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height);
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height);
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle style) { setProperty(separatorStyle_, style, "separatorStyle"); }
  EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(EdgeInsets insets) { setProperty(separatorInset_, insets, "separatorInset"); }
  Rect rectForSection(std::size_t section);
  Rect rectForHeaderInSection(std::size_t section);
  Rect rectForFooterInSection(std::size_t section);
  Rect rectForRowAtIndexPath(const base::IndexPath& indexPath);
  std::optional<base::IndexPath> indexPathForRowAtPoint(Point point);
  std::vector<base::IndexPath> indexPathsForRowsInRect(const Rect& rect);

  // --- changes of rows and sections; outside a batch each change is a batch of its own
  void beginUpdates();
  // Checks the batch against the data source (raising the platform's internal-inconsistency
  // exception when it does not add up) and applies it.
  void endUpdates();
  // The completion runs on a later turn, once the animation is over.
  void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool finished)> completion = nullptr);
  void insertSections(const std::set<std::size_t>& sections, TableViewRowAnimation animation);
  void deleteSections(const std::set<std::size_t>& sections, TableViewRowAnimation animation);
  void reloadSections(const std::set<std::size_t>& sections, TableViewRowAnimation animation);
  void moveSection(std::size_t section, std::size_t newSection);
  void insertRowsAtIndexPaths(const std::vector<base::IndexPath>& indexPaths, TableViewRowAnimation animation);
  void deleteRowsAtIndexPaths(const std::vector<base::IndexPath>& indexPaths, TableViewRowAnimation animation);
  void reloadRowsAtIndexPaths(const std::vector<base::IndexPath>& indexPaths, TableViewRowAnimation animation);
  void moveRowAtIndexPathToIndexPath(const base::IndexPath& from, const base::IndexPath& to);
  // The changes of rows since the presenter last took them (gathered only while a presenter listens).
  std::vector<TableViewRowsChange> takeRowsChanges();

  // --- selection
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { setProperty(allowsSelection_, allows, "allowsSelection"); }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { setProperty(allowsMultipleSelection_, allows, "allowsMultipleSelection"); }
  bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
  void setAllowsSelectionDuringEditing(bool allows) {
    setProperty(allowsSelectionDuringEditing_, allows, "allowsSelectionDuringEditing");
  }
  bool allowsMultipleSelectionDuringEditing() const { return allowsMultipleSelectionDuringEditing_; }
  void setAllowsMultipleSelectionDuringEditing(bool allows) {
    setProperty(allowsMultipleSelectionDuringEditing_, allows, "allowsMultipleSelectionDuringEditing");
  }
  // The first selected row (in index order); none when nothing is selected.
  std::optional<base::IndexPath> indexPathForSelectedRow() const;
  // In index order.
  std::vector<base::IndexPath> indexPathsForSelectedRows() const;
  // Selects without asking or telling the delegate and without the notification; none deselects all.
  void selectRowAtIndexPath(const std::optional<base::IndexPath>& indexPath, bool animated,
                            TableViewScrollPosition scrollPosition = TableViewScrollPosition::None);
  void deselectRowAtIndexPath(const base::IndexPath& indexPath, bool animated);

  // --- editing (the reorder controls and delete controls of the rows); changing it clears the selection
  bool isEditing() const { return editing_; }
  void setEditing(bool editing, bool animated);
  // The row's editing style: none when the data source cannot edit it, else the delegate's.
  TableViewCellEditingStyle editingStyleForRowAtIndexPath(const base::IndexPath& indexPath);
  // Whether the row shows a delete control: while editing, for a row of the delete style, unless
  // several rows can be selected while editing (the rows show that they are selected instead).
  bool showsDeleteControlForRowAtIndexPath(const base::IndexPath& indexPath);
  // The title of the button that confirms a row's deletion.
  std::string titleForDeleteConfirmationButtonForRowAtIndexPath(const base::IndexPath& indexPath);

  // --- scrolling; raises NSRangeException for a row the table does not have
  void scrollToRowAtIndexPath(const base::IndexPath& indexPath, TableViewScrollPosition position, bool animated);

  // --- the user's side (the presenter's input, and tests)
  // A tap on the row: highlight, the delegate's will/did (de)select, the cell's states and the notification.
  void simulateTapRowAtIndexPath(const base::IndexPath& indexPath);
  void simulateTapAccessoryButtonForRowAtIndexPath(const base::IndexPath& indexPath);
  // The user confirms the deletion of the row (swipe or delete control); false when the row cannot
  // be deleted.
  bool simulateDeleteRowAtIndexPath(const base::IndexPath& indexPath);
  // The user drags a row to `proposed` while editing; false when it cannot move.
  bool simulateMoveRowAtIndexPath(const base::IndexPath& from, const base::IndexPath& proposed);
  // A tap on the section index: answers the section scrolled to, -1 for none.
  long simulateTapSectionIndexTitleAtIndex(std::size_t index);

  void setBounds(Rect bounds) override;
  void layoutSubviews() override;
  // A touch that starts and ends on the same row taps it (the presenter's clicks come this way); one
  // that starts on a row's reorder control while editing drags the row to where it ends.
  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;

 private:
  struct Section {
    std::size_t rows = 0;
    std::optional<std::string> header, footer;
    double headerHeight = 0, footerHeight = 0;
    // Per row: the height given; NaN for a row sized by its content, whose measured height (NaN
    // until its cell was built: the estimate stands in) is kept beside it.
    std::vector<double> heights, measured;
    double rowHeight(std::size_t row, double estimate) const;
    // Filled by the geometry pass.
    double top = 0;
    std::vector<double> rowTops;
    double bottom = 0;
  };

  void ensureLoaded();
  void loadFromDataSource();
  Section readSection(TableViewDataSource& source, std::size_t index);
  // The header and footer of a section: titles and heights.
  void readSectionEnds(TableViewDataSource& source, std::size_t index, Section& section);
  double heightOfRow(const base::IndexPath& path);
  // Every row's height from the delegate again, at the table's width now.
  void readRowHeights();
  double defaultHeaderHeight(bool titled) const;
  double defaultFooterHeight(bool titled) const;
  void updateGeometry();
  double estimate() const;
  bool validIndexPath(const base::IndexPath& path) const;
  // Builds cells for the rows on screen and puts the others' back into the pool; answers whether a
  // measured row height changed (the geometry must be computed again).
  bool tileCells();
  std::shared_ptr<TableViewCell> makeCell(const base::IndexPath& path);
  void enqueueCell(const base::IndexPath& path, const std::shared_ptr<TableViewCell>& cell);
  void enqueueAllCells();
  void applyBatch(TableViewBatch batch);
  // Moves cells, selection and heights to where the plan puts them.
  void remap(const TableViewBatchPlan& plan, const TableViewBatch& batch, std::vector<Section> sections);
  void noteRowsChange(TableViewRowsChange change);
  void setSelected(const base::IndexPath& path, bool selected, bool animated);
  // The row whose reorder control lies at the point; none elsewhere and outside editing.
  std::optional<base::IndexPath> reorderControlAtPoint(Point point);
  // Where a row dragged to the point lands: the row there, the first above all rows, the last below.
  std::optional<base::IndexPath> dropIndexPathAtPoint(Point point);
  // Adds a change to the open batch (or to a batch of its own).
  void addToBatch(const std::function<void(TableViewBatch&)>& change, TableViewRowAnimation animation);
  std::size_t rowCount() const;

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  bool loaded_ = false;
  std::vector<Section> sections_;
  std::optional<std::vector<std::string>> indexTitles_;
  bool geometryValid_ = false;
  double geometryWidth_ = -1;
  double heightsWidth_ = -1;  // the width the delegate's row heights were taken at

  std::unordered_map<std::string, TableViewCell::Factory> factories_;
  std::unordered_map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reusePool_;
  std::map<base::IndexPath, std::shared_ptr<TableViewCell>> cells_;
  bool tiling_ = false;

  int updateDepth_ = 0;
  TableViewBatch pending_;
  std::vector<TableViewRowsChange> rowsChanges_;

  std::set<base::IndexPath> selected_;
  std::optional<base::IndexPath> pressed_;  // the row a touch started on
  std::optional<base::IndexPath> dragged_;  // the row whose reorder control a touch started on
  bool allowsSelection_ = true, allowsMultipleSelection_ = false;
  bool allowsSelectionDuringEditing_ = false, allowsMultipleSelectionDuringEditing_ = false;
  bool editing_ = false;

  double rowHeight_ = TableViewCell::kDefaultRowHeight;
  double estimatedRowHeight_ = 0;
  double sectionHeaderHeight_ = kAutomaticDimension, sectionFooterHeight_ = kAutomaticDimension;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  EdgeInsets separatorInset_{0, 16, 0, 0};
};

}  // namespace ui
