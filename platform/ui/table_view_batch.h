#pragma once
// One batch of row and section changes of a table, and the check the platform makes when the batch
// ends: every section's row count after the batch must be its count before, plus the rows inserted
// and moved in, minus the rows deleted and moved out (likewise the section count), and every index
// must lie inside the counts it refers to (deletions, reloads and move sources: before the batch;
// insertions and move targets: after it). A batch that breaks a rule raises the platform's
// internal-inconsistency exception, as the phone would crash on it.
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/index_path.h"

namespace ui {

enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic = 100 };

inline constexpr const char* kInternalInconsistencyException = "NSInternalInconsistencyException";

struct TableViewBatch {
  std::set<std::size_t> insertedSections, deletedSections, reloadedSections;
  std::vector<std::pair<std::size_t, std::size_t>> movedSections;
  std::set<base::IndexPath> insertedRows, deletedRows, reloadedRows;
  std::vector<std::pair<base::IndexPath, base::IndexPath>> movedRows;
  // Some change asked for an animation.
  bool animated = false;

  bool isEmpty() const;
  // Section `section` of after the batch was inserted (its rows are new).
  bool isNewSection(std::size_t section) const { return insertedSections.count(section) != 0; }
};

// A batch found consistent, answering where each row and section of before the batch went.
class TableViewBatchPlan {
 public:
  // Raises kInternalInconsistencyException with the platform's reason when the batch does not turn
  // the row counts before it (one per section) into the counts after it.
  TableViewBatchPlan(const std::vector<std::size_t>& rowsBefore, const TableViewBatch& batch,
                     const std::vector<std::size_t>& rowsAfter);

  // None: the section was deleted.
  std::optional<std::size_t> newSection(std::size_t oldSection) const;
  // None: the row was deleted or reloaded, or its section deleted or reloaded.
  std::optional<base::IndexPath> newIndexPath(const base::IndexPath& old) const;
  // Where the row stands after the batch when a reload is taken as new content in the same place:
  // a reloaded row stays where it is among the others, and a row of a reloaded section keeps its
  // index while the section still has that many rows. None: the row was deleted or its section was.
  std::optional<base::IndexPath> placeAfter(const base::IndexPath& old) const;

 private:
  void checkSections(std::size_t sectionsBefore, std::size_t sectionsAfter);
  void checkRows(const std::vector<std::size_t>& rowsBefore, const std::vector<std::size_t>& rowsAfter);
  // The slot a survivor of rank `rank` takes among slots not taken by `occupied`.
  static std::size_t freeSlot(std::size_t rank, const std::set<std::size_t>& occupied);

  TableViewBatch batch_;
  std::vector<std::size_t> rowsAfter_;
  std::map<std::size_t, std::size_t> sectionMovedTo_;   // old → new
  std::set<std::size_t> sectionsTaken_;                 // new sections inserted or moved into
  std::set<std::size_t> sectionsGone_;                  // old sections deleted or moved away
  std::map<std::size_t, std::set<std::size_t>> rowsGone_;    // old section → rows deleted or moved out
  std::map<std::size_t, std::set<std::size_t>> rowsTaken_;   // new section → rows inserted or moved in
  std::map<base::IndexPath, base::IndexPath> rowMovedTo_;
};

// "{length = 2, path = 0 - 3}", as the platform writes an index path in its reasons.
std::string describeIndexPath(const base::IndexPath& path);

}  // namespace ui
