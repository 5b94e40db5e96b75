// The table's changes: batches of rows and sections checked against the data source, selection,
// editing, and the user's taps, deletions and drags.
#include <cmath>
#include <utility>

#include "platform/base/error.h"
#include "platform/base/notification_center.h"
#include "platform/ui/animation.h"
#include "platform/ui/change_notice.h"
#include "platform/ui/table_view.h"

namespace ui {

namespace {
// How long the platform animates a batch of row changes.
constexpr double kRowAnimationDuration = 0.3;
}  // namespace

// --- batches

void TableView::beginUpdates() { ++updateDepth_; }

// Closes one level of nesting; only the call that brings the depth back to zero applies what was
// gathered, so begin, begin, end, end applies one batch, at the second end.
void TableView::endUpdates() {
  // A call with no open beginUpdates does nothing rather than wrapping the counter below zero.
  if (updateDepth_ == 0 || --updateDepth_ > 0) return;
  // The batch is taken out and pending_ is reset to a known empty state (a moved-from object's
  // contents are unspecified) before applyBatch runs, so anything gathered from here on starts a
  // new batch.
  TableViewBatch batch = std::move(pending_);
  pending_ = {};
  applyBatch(std::move(batch));
}

// Runs updates as one batch, applies it, then calls animate with completion; inside an outer
// beginUpdates, endUpdates only closes a level and the changes wait for the outer end.
void TableView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
  beginUpdates();
  try {
    if (updates) updates();
  } catch (...) {
    // On a throw, every open level is closed and every pending change is dropped, including those
    // of an enclosing beginUpdates, before the exception goes on.
    updateDepth_ = 0;
    pending_ = {};
    throw;
  }
  // Read before endUpdates, which moves pending_ away and resets it.
  bool animated = pending_.animated;
  endUpdates();
  // kRowAnimationDuration when any change in the batch asked for animation, 0 otherwise;
  // completion goes to animate either way.
  animate(animated ? kRowAnimationDuration : 0, nullptr, std::move(completion));
}

// Each single change comes through here: outside a batch the begin/end pair applies it at once,
// and inside one it only joins pending_.
void TableView::addToBatch(const std::function<void(TableViewBatch&)>& change, TableViewRowAnimation animation) {
  beginUpdates();
  change(pending_);
  // Any animated change marks the whole batch animated; None never clears the mark.
  if (animation != TableViewRowAnimation::None) pending_.animated = true;
  endUpdates();
}

void TableView::insertSections(const std::set<std::size_t>& sections, TableViewRowAnimation animation) {
  // Sets merge, so a section named twice, or in two calls, counts once; row index paths below
  // collapse the same way.
  addToBatch([&](TableViewBatch& b) { b.insertedSections.insert(sections.begin(), sections.end()); }, animation);
}

void TableView::deleteSections(const std::set<std::size_t>& sections, TableViewRowAnimation animation) {
  addToBatch([&](TableViewBatch& b) { b.deletedSections.insert(sections.begin(), sections.end()); }, animation);
}

void TableView::reloadSections(const std::set<std::size_t>& sections, TableViewRowAnimation animation) {
  addToBatch([&](TableViewBatch& b) { b.reloadedSections.insert(sections.begin(), sections.end()); }, animation);
}

void TableView::moveSection(std::size_t section, std::size_t newSection) {
  // Moves are kept in order in a list, duplicates included, and always mark the batch animated.
  addToBatch([&](TableViewBatch& b) { b.movedSections.emplace_back(section, newSection); }, TableViewRowAnimation::Automatic);
}

void TableView::insertRowsAtIndexPaths(const std::vector<base::IndexPath>& indexPaths, TableViewRowAnimation animation) {
  addToBatch([&](TableViewBatch& b) { b.insertedRows.insert(indexPaths.begin(), indexPaths.end()); }, animation);
}

void TableView::deleteRowsAtIndexPaths(const std::vector<base::IndexPath>& indexPaths, TableViewRowAnimation animation) {
  addToBatch([&](TableViewBatch& b) { b.deletedRows.insert(indexPaths.begin(), indexPaths.end()); }, animation);
}

void TableView::reloadRowsAtIndexPaths(const std::vector<base::IndexPath>& indexPaths, TableViewRowAnimation animation) {
  addToBatch([&](TableViewBatch& b) { b.reloadedRows.insert(indexPaths.begin(), indexPaths.end()); }, animation);
}

void TableView::moveRowAtIndexPathToIndexPath(const base::IndexPath& from, const base::IndexPath& to) {
  addToBatch([&](TableViewBatch& b) { b.movedRows.emplace_back(from, to); }, TableViewRowAnimation::Automatic);
}

void TableView::applyBatch(TableViewBatch batch) {
  // A table that has not loaded yet takes the data as it finds it when it first needs it.
  if (!loaded_ || batch.isEmpty()) return;
  // Without a data source the batch is dropped and the table keeps its current rows.
  auto source = dataSource();
  if (!source) return;
  std::vector<std::size_t> before;
  before.reserve(sections_.size());
  for (const auto& s : sections_) before.push_back(s.rows);
  // The data source's counts after its change, asked section by section, set against the counts
  // the table holds now.
  std::size_t count = source->numberOfSectionsInTableView(*this);
  std::vector<std::size_t> after(count);
  for (std::size_t s = 0; s < count; ++s) after[s] = source->tableViewNumberOfRowsInSection(*this, s);

  std::optional<TableViewBatchPlan> plan;
  try {
    // The plan checks the batch against both sets of counts and maps each old row to its new
    // place; only base::Exception triggers the reload, and any other exception leaves the table as
    // it was.
    plan.emplace(before, batch, after);
  } catch (const base::Exception&) {
    // The phone stops here; the table at least stays true to its data source for what follows.
    loadFromDataSource();
    throw;
  }
  // New section records take the data source's counts; readSectionEnds fills in the rest of each
  // section from the source.
  std::vector<Section> next(count);
  for (std::size_t s = 0; s < count; ++s) {
    next[s].rows = after[s];
    readSectionEnds(*source, s, next[s]);
  }
  remap(*plan, batch, std::move(next));
}

// Shared by applyBatch and simulateMoveRowAtIndexPath: it moves per-row state from sections_ to
// next along the plan, then installs next. NaN marks a height not yet known.
void TableView::remap(const TableViewBatchPlan& plan, const TableViewBatch& batch, std::vector<Section> next) {
  // Heights: the surviving rows keep theirs; new and reloaded rows are asked for.
  std::vector<std::vector<bool>> known(next.size());
  for (std::size_t s = 0; s < next.size(); ++s) {
    next[s].heights.assign(next[s].rows, std::nan(""));
    next[s].measured.assign(next[s].rows, std::nan(""));
    known[s].assign(next[s].rows, false);
  }
  // Each old row the plan keeps is copied to its new place; rows with no new place (newIndexPath
  // empty) are skipped.
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    for (std::size_t r = 0; r < sections_[s].rows; ++r) {
      auto to = plan.newIndexPath({s, r});
      if (!to) continue;
      next[to->section()].heights[to->row()] = sections_[s].heights[r];
      next[to->section()].measured[to->row()] = sections_[s].measured[r];
      known[to->section()][to->row()] = true;
    }
  }
  // Rows that received no copy get their height from heightOfRow; measured stays NaN, so rows
  // sized by their content are measured again.
  for (std::size_t s = 0; s < next.size(); ++s)
    for (std::size_t r = 0; r < next[s].rows; ++r)
      if (!known[s][r]) next[s].heights[r] = heightOfRow({s, r});

  // On-screen cells are rekeyed by their rows' new places; a cell whose row has no new place goes
  // to enqueueCell.
  std::map<base::IndexPath, std::shared_ptr<TableViewCell>> cells;
  for (const auto& [path, cell] : cells_) {
    if (auto to = plan.newIndexPath(path)) cells[*to] = cell;
    else enqueueCell(path, cell);
  }
  cells_ = std::move(cells);
  // The selection follows its rows and loses those the plan drops.
  std::set<base::IndexPath> selected;
  for (const auto& path : selected_)
    if (auto to = plan.newIndexPath(path)) selected.insert(*to);
  // Compares paths, so a shift alone counts: with {0,2} selected and {0,0} deleted, the selection
  // becomes {0,1} and selectionChanged is true.
  bool selectionChanged = selected != selected_;
  selected_ = std::move(selected);

  // Counts are taken before sections_ is replaced; noteRowsChange then reads the after counts from
  // the new sections_.
  std::vector<std::size_t> before;
  for (const auto& s : sections_) before.push_back(s.rows);
  sections_ = std::move(next);
  geometryValid_ = false;
  noteRowsChange({false, batch, std::move(before), {}});
  if (selectionChanged) didChange("selection");
  setNeedsLayout();
}

// Records are kept only while ChangeNotice has an observer, so nothing builds up without one; the
// rows notice is sent either way.
void TableView::noteRowsChange(TableViewRowsChange change) {
  if (ChangeNotice::shared().hasObserver()) {
    for (const auto& s : sections_) change.rowsAfter.push_back(s.rows);
    rowsChanges_.push_back(std::move(change));
  }
  didChange("rows");
}

std::vector<TableViewRowsChange> TableView::takeRowsChanges() {
  // The list is cleared after the move because a moved-from vector's contents are unspecified;
  // each record is returned once.
  auto changes = std::move(rowsChanges_);
  rowsChanges_.clear();
  return changes;
}

// --- selection

void TableView::setSelected(const base::IndexPath& path, bool selected, bool animated) {
  // insert(...).second and erase's count are true only for a real change, so selecting a selected
  // row or deselecting an unselected one does nothing.
  bool changed = selected ? selected_.insert(path).second : selected_.erase(path) > 0;
  if (!changed) return;
  // Only a cell on screen is updated; no delegate call or selection-did-change notification is
  // made here.
  if (auto cell = cells_.find(path); cell != cells_.end()) cell->second->setSelected(selected, animated);
  didChange("selection");
}

// std::set keeps index paths in order, so this is the lowest selected path, not the most recently
// selected one.
std::optional<base::IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  return *selected_.begin();
}

std::vector<base::IndexPath> TableView::indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }

// A programmatic selection: the delegate is not asked and no notification is posted.
void TableView::selectRowAtIndexPath(const std::optional<base::IndexPath>& indexPath, bool animated,
                                     TableViewScrollPosition scrollPosition) {
  ensureLoaded();
  bool multiple = editing_ ? allowsMultipleSelectionDuringEditing_ : allowsMultipleSelection_;
  // An empty path clears everything; with single selection, every other row is deselected first.
  if (!indexPath || !multiple) {
    // A copy, since setSelected erases from selected_ while the loop runs.
    auto others = selected_;
    for (const auto& path : others)
      if (!indexPath || path != *indexPath) setSelected(path, false, animated);
  }
  // An invalid path still clears the other rows but selects nothing.
  if (!indexPath || !validIndexPath(*indexPath)) return;
  setSelected(*indexPath, true, animated);
  if (scrollPosition != TableViewScrollPosition::None) scrollToRowAtIndexPath(*indexPath, scrollPosition, animated);
}

void TableView::deselectRowAtIndexPath(const base::IndexPath& indexPath, bool animated) {
  setSelected(indexPath, false, animated);
}

// --- editing

void TableView::setEditing(bool editing, bool animated) {
  // Returns early when the value does not change; otherwise entering or leaving editing clears
  // every selection.
  if (!setProperty(editing_, editing, "editing")) return;
  auto selected = selected_;
  for (const auto& path : selected) setSelected(path, false, animated);
  for (const auto& [path, cell] : cells_) {
    cell->setEditingStyle(editingStyleForRowAtIndexPath(path));
    cell->setEditing(editing, animated);
  }
  // The cells' content is narrower while editing: rows sized by their content are measured again.
  for (auto& section : sections_) std::fill(section.measured.begin(), section.measured.end(), std::nan(""));
  geometryValid_ = false;
  setNeedsLayout();
}

// None when there is no data source or it says the row can't be edited; Delete when there is no
// delegate.
TableViewCellEditingStyle TableView::editingStyleForRowAtIndexPath(const base::IndexPath& indexPath) {
  auto source = dataSource();
  if (!source || !source->tableViewCanEditRowAtIndexPath(*this, indexPath)) return TableViewCellEditingStyle::None;
  auto d = delegate();
  return d ? d->tableViewEditingStyleForRowAtIndexPath(*this, indexPath) : TableViewCellEditingStyle::Delete;
}

// False outside editing and whenever multiple selection during editing is on.
bool TableView::showsDeleteControlForRowAtIndexPath(const base::IndexPath& indexPath) {
  return editing_ && !allowsMultipleSelectionDuringEditing_ && validIndexPath(indexPath) &&
         editingStyleForRowAtIndexPath(indexPath) == TableViewCellEditingStyle::Delete;
}

std::string TableView::titleForDeleteConfirmationButtonForRowAtIndexPath(const base::IndexPath& indexPath) {
  auto d = delegate();
  return d ? d->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*this, indexPath) : "Delete";
}

// --- the user's side

std::optional<base::IndexPath> TableView::reorderControlAtPoint(Point point) {
  // Gives a path only while editing, for a row whose on-screen cell shows a reorder control, and
  // for a point within the row's trailing kReorderControlWidth.
  auto path = editing_ ? indexPathForRowAtPoint(point) : std::nullopt;
  auto shown = path ? cells_.find(*path) : cells_.end();
  if (shown == cells_.end() || !shown->second->showsReorderControl()) return std::nullopt;
  Rect row = rectForRowAtIndexPath(*path);
  return point.x >= row.maxX() - TableViewCell::kReorderControlWidth ? path : std::nullopt;
}

// Gives the row under the point; otherwise the first row of the first non-empty section that
// starts below the point (a point in section 2's header, below sections 0 and 1, gives {2,0});
// otherwise the last row of the last non-empty section. Returns nullopt only when every section is
// empty.
std::optional<base::IndexPath> TableView::dropIndexPathAtPoint(Point point) {
  if (auto path = indexPathForRowAtPoint(point)) return path;
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    if (sections_[s].rows == 0) continue;
    if (point.y < rectForRowAtIndexPath({s, 0}).minY()) return base::IndexPath{s, 0};
  }
  for (std::size_t s = sections_.size(); s-- > 0;)
    if (sections_[s].rows > 0) return base::IndexPath{s, sections_[s].rows - 1};
  return std::nullopt;
}

void TableView::touchesBegan(const Touch& touch) {
  Point at = touch.locationInView(*this);
  // A touch that starts on a reorder control is a drag, never a tap.
  dragged_ = reorderControlAtPoint(at);
  pressed_ = dragged_ ? std::nullopt : indexPathForRowAtPoint(at);
}

void TableView::touchesMoved(const Touch& touch) {
  // Leaving the pressed row cancels the tap for good; coming back does not restore it.
  if (pressed_ && indexPathForRowAtPoint(touch.locationInView(*this)) != pressed_) pressed_.reset();
}

void TableView::touchesEnded(const Touch& touch) {
  Point at = touch.locationInView(*this);
  // exchange clears the drag before the move runs; a drag with no drop path just ends.
  if (auto from = std::exchange(dragged_, std::nullopt)) {
    if (auto to = dropIndexPathAtPoint(at)) simulateMoveRowAtIndexPath(*from, *to);
    return;
  }
  auto path = std::exchange(pressed_, std::nullopt);
  // A tap fires only when the touch ends on the row it began on.
  if (path && indexPathForRowAtPoint(at) == path) simulateTapRowAtIndexPath(*path);
}

void TableView::touchesCancelled(const Touch&) {
  pressed_.reset();
  dragged_.reset();
}

void TableView::simulateTapRowAtIndexPath(const base::IndexPath& indexPath) {
  ensureLoaded();
  if (!validIndexPath(indexPath)) return;
  // While editing, allowing multiple selection allows taps even when single selection during
  // editing is off.
  bool allowed = editing_ ? (allowsSelectionDuringEditing_ || allowsMultipleSelectionDuringEditing_) : allowsSelection_;
  if (!allowed) return;
  bool multiple = editing_ ? allowsMultipleSelectionDuringEditing_ : allowsMultipleSelection_;
  auto d = delegate();
  [[maybe_unused]] auto self = sharedAs<TableView>();  // the delegate may let go of the table
  // The highlight is set and cleared within this call, without animation, and only for a cell that
  // has a selection style.
  auto cell = cellForRowAtIndexPath(indexPath);
  bool highlights = cell && cell->selectionStyle() != TableViewCellSelectionStyle::None;
  if (highlights) cell->setHighlighted(true, false);
  bool changed = false;
  // With multiple selection, a tap on a selected row deselects it; the delegate may redirect or
  // cancel, and the target must itself be selected.
  if (multiple && selected_.count(indexPath)) {
    auto target = d ? d->tableViewWillDeselectRowAtIndexPath(*this, indexPath) : indexPath;
    if (target && selected_.count(*target)) {
      setSelected(*target, false, false);
      changed = true;
      if (d) d->tableViewDidDeselectRowAtIndexPath(*this, *target);
    }
  } else {
    // Otherwise the delegate may redirect or cancel the selection, and the target must be a valid
    // row.
    auto target = d ? d->tableViewWillSelectRowAtIndexPath(*this, indexPath) : indexPath;
    if (target && validIndexPath(*target)) {
      if (!multiple) {
        auto others = selected_;
        // Each other row is deselected with its own didDeselect call.
        for (const auto& path : others) {
          if (path == *target) continue;
          setSelected(path, false, false);
          changed = true;
          if (d) d->tableViewDidDeselectRowAtIndexPath(*this, path);
        }
      }
      // selected_ is written directly, so the cell and the delegate hear of the selection even
      // when the row was already selected; in that case changed stays false unless other rows were
      // deselected.
      changed = selected_.insert(*target).second || changed;
      if (auto shown = cells_.find(*target); shown != cells_.end()) shown->second->setSelected(true, false);
      didChange("selection");
      if (d) d->tableViewDidSelectRowAtIndexPath(*this, *target);
    }
  }
  if (highlights) cell->setHighlighted(false, false);
  // The notification is posted only when the selected set changed.
  if (changed) base::NotificationCenter::defaultCenter().post(kSelectionDidChangeNotification, this);
}

void TableView::simulateTapAccessoryButtonForRowAtIndexPath(const base::IndexPath& indexPath) {
  ensureLoaded();
  if (!validIndexPath(indexPath)) return;
  if (auto d = delegate()) d->tableViewAccessoryButtonTappedForRowWithIndexPath(*this, indexPath);
}

// False when the row can't be deleted. True means the commit reached the data source; the table's
// rows do not change here.
bool TableView::simulateDeleteRowAtIndexPath(const base::IndexPath& indexPath) {
  ensureLoaded();
  auto source = dataSource();
  if (!source || !validIndexPath(indexPath) || !source->tableViewCanEditRowAtIndexPath(*this, indexPath)) return false;
  auto d = delegate();
  auto style = d ? d->tableViewEditingStyleForRowAtIndexPath(*this, indexPath) : TableViewCellEditingStyle::Delete;
  if (style != TableViewCellEditingStyle::Delete) return false;
  source->tableViewCommitEditingStyleForRowAtIndexPath(*this, TableViewCellEditingStyle::Delete, indexPath);
  return true;
}

bool TableView::simulateMoveRowAtIndexPath(const base::IndexPath& from, const base::IndexPath& proposed) {
  ensureLoaded();
  auto source = dataSource();
  if (!editing_ || !source || !validIndexPath(from) || !source->tableViewCanMoveRowAtIndexPath(*this, from)) return false;
  auto d = delegate();
  base::IndexPath to = d ? d->tableViewTargetIndexPathForMoveFromRowAtIndexPath(*this, from, proposed) : proposed;
  // The delegate's target must name both a section and a row, in an existing section.
  if (to.length() < 2 || to.section() >= sections_.size()) return false;
  // Finds the highest allowed row. Within the same section the dragged row leaves a gap, so a
  // 5-row section allows rows 0 to 4; from another section, rows 0 to 5 are allowed, 5 appending.
  std::size_t room = sections_[to.section()].rows - (to.section() == from.section() ? 1 : 0);
  if (to.row() > room) to = base::IndexPath{to.section(), room};
  // Dropped where it was: reported as done, with nothing changed and the data source not told.
  if (to == from) return true;
  // The table moves the row itself, then tells the data source, which moves its data to match.
  std::vector<std::size_t> before, after;
  // Counts before and after a single move: moving {0,1} to {1,0} with [3,2] rows gives [2,3].
  for (const auto& s : sections_) before.push_back(s.rows);
  after = before;
  --after[from.section()];
  ++after[to.section()];
  TableViewBatch batch;
  batch.movedRows = {{from, to}};
  batch.animated = true;
  TableViewBatchPlan plan(before, batch, after);
  std::vector<Section> next(sections_.size());
  for (std::size_t s = 0; s < next.size(); ++s) {
    // Section records are copied so that what readSectionEnds read stays; remap rebuilds heights
    // and measured from the plan.
    next[s] = sections_[s];
    next[s].rows = after[s];
  }
  remap(plan, batch, std::move(next));
  // The data source is told after the table already shows the new order, and it is not asked for
  // its counts.
  source->tableViewMoveRowAtIndexPathToIndexPath(*this, from, to);
  return true;
}

// Returns the section scrolled to, or -1 when there is no data source, no index titles, the index
// is out of range, or the data source names no existing section.
long TableView::simulateTapSectionIndexTitleAtIndex(std::size_t index) {
  ensureLoaded();
  auto source = dataSource();
  if (!source || !indexTitles_ || index >= indexTitles_->size()) return -1;
  long section = source->tableViewSectionForSectionIndexTitleAtIndex(*this, (*indexTitles_)[index], index);
  if (section < 0 || static_cast<std::size_t>(section) >= sections_.size()) return -1;
  Rect target = rectForSection(static_cast<std::size_t>(section));
  EdgeInsets inset = contentInset();
  // Offsets run from -inset.top to the offset that shows the content's end; the max keeps short
  // content at the top: content 400 high with top inset 20 in bounds 600 gives highest = max(-20,
  // -200) = -20.
  double lowest = -inset.top, highest = std::max(lowest, contentSize().height + inset.bottom - bounds().height());
  // The section's top is clamped into that range, with x kept and no animation: with a range of
  // [0, 400], a section at 700 scrolls to 400.
  setContentOffset({contentOffset().x, std::clamp(target.minY(), lowest, highest)}, false);
  return section;
}

}  // namespace ui
