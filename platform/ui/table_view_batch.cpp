/*
 * Validates a batch of table changes against the row counts before and after it, then maps old
 * sections and rows to their places after the batch. The constructor runs checkSections and then
 * checkRows. Each throws through inconsistent at the first broken rule, and while checking they
 * fill the gone and taken sets and the move maps that newSection, newIndexPath and placeAfter read
 * later. A survivor's new index is its rank among the old items that stayed, placed into the slot
 * of that rank among those not claimed by an insertion or a move target.
 */
#include "platform/ui/table_view_batch.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "platform/base/error.h"

namespace ui {

namespace {

// Formats the reason into a 512-byte buffer and throws it as the internal-inconsistency exception;
// vsnprintf cuts a longer reason short instead of overrunning the buffer.
[[noreturn]] void inconsistent(const char* format, ...) {
  char reason[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(reason, sizeof reason, format, args);
  va_end(args);
  throw base::Exception(kInternalInconsistencyException, reason);
}

// Counts the elements strictly below value, because lower_bound stops at the first element not
// less than it; for example {1, 3, 5} with value 4 gives 2.
template <class Set>
std::size_t countBelow(const Set& set, std::size_t value) {
  return static_cast<std::size_t>(std::distance(set.begin(), set.lower_bound(value)));
}

}  // namespace

// The animated flag is not looked at: a batch holding no changes is empty even when animated is
// set.
bool TableViewBatch::isEmpty() const {
  return insertedSections.empty() && deletedSections.empty() && reloadedSections.empty() && movedSections.empty() &&
         insertedRows.empty() && deletedRows.empty() && reloadedRows.empty() && movedRows.empty();
}

// An empty path gives "{length = 0, path = }", since the loop adds nothing.
std::string describeIndexPath(const base::IndexPath& path) {
  std::string text = "{length = " + std::to_string(path.length()) + ", path = ";
  for (std::size_t i = 0; i < path.length(); ++i) text += (i ? " - " : "") + std::to_string(path.indexAtPosition(i));
  return text + "}";
}

TableViewBatchPlan::TableViewBatchPlan(const std::vector<std::size_t>& rowsBefore, const TableViewBatch& batch,
                                       const std::vector<std::size_t>& rowsAfter)
    : batch_(batch), rowsAfter_(rowsAfter) {
  // checkSections must run first, because checkRows calls newSection, which reads the section sets
  // and moves that checkSections fills.
  checkSections(rowsBefore.size(), rowsAfter.size());
  checkRows(rowsBefore, rowsAfter);
}

// Walks the ascending occupied set, and each taken slot at or below the current candidate pushes
// it up by one. For example, rank 2 with {0, 3} goes 2 → 3 → 4, which is the third free slot (1,
// 2, 4). A taken slot above the candidate ends the walk, since every later one is larger.
std::size_t TableViewBatchPlan::freeSlot(std::size_t rank, const std::set<std::size_t>& occupied) {
  std::size_t slot = rank;
  for (std::size_t taken : occupied) {
    if (taken > slot) break;
    ++slot;
  }
  return slot;
}

void TableViewBatchPlan::checkSections(std::size_t before, std::size_t after) {
  // Deleted sections are checked against the count before the batch.
  for (std::size_t s : batch_.deletedSections) {
    if (s >= before) inconsistent("attempt to delete section %zu, but there are only %zu sections before the update", s, before);
    sectionsGone_.insert(s);
  }
  // Reloaded sections enter neither sectionsGone_ nor sectionsTaken_, so newSection shifts them
  // like untouched sections.
  for (std::size_t s : batch_.reloadedSections) {
    if (s >= before) inconsistent("attempt to reload section %zu, but there are only %zu sections before the update", s, before);
    if (batch_.deletedSections.count(s)) inconsistent("attempt to delete and reload the same section (%zu)", s);
  }
  for (std::size_t s : batch_.insertedSections) {
    if (s >= after) inconsistent("attempt to insert section %zu but there are only %zu sections after the update", s, after);
    sectionsTaken_.insert(s);
  }
  // A move leaves its source and claims its target. A failed set insert means the source was
  // already moved, or the target is already inserted into or moved into.
  for (auto [from, to] : batch_.movedSections) {
    if (from >= before) inconsistent("attempt to move section %zu, but there are only %zu sections before the update", from, before);
    if (to >= after)
      inconsistent("attempt to move section %zu to section %zu, but there are only %zu sections after the update", from, to, after);
    if (batch_.deletedSections.count(from) || batch_.reloadedSections.count(from))
      inconsistent("attempt to move section %zu, which is being deleted or reloaded", from);
    if (!sectionsGone_.insert(from).second) inconsistent("attempt to move section %zu twice", from);
    if (!sectionsTaken_.insert(to).second) inconsistent("attempt to move a section to section %zu, which is being inserted or moved into", to);
    sectionMovedTo_[from] = to;
  }
  // Moves do not change the count, so only insertions and deletions take part. The sum is compared
  // on both sides so that unsigned subtraction cannot wrap: 3 before, 1 deleted and 2 inserted
  // needs 4 after (4 + 1 = 3 + 2).
  std::size_t inserted = batch_.insertedSections.size(), deleted = batch_.deletedSections.size();
  if (after + deleted != before + inserted)
    inconsistent(
        "Invalid update: invalid number of sections. The number of sections contained in the table view after the update "
        "(%zu) must be equal to the number of sections contained in the table view before the update (%zu), plus or minus "
        "the number of sections inserted or deleted (%zu inserted, %zu deleted).",
        after, before, inserted, deleted);
}

void TableViewBatchPlan::checkRows(const std::vector<std::size_t>& before, const std::vector<std::size_t>& after) {
  // A reloaded section is neither deleted nor moved, so newSection takes its shift path and the
  // dereference below always has a value.
  auto sectionGoesAway = [&](std::size_t s) { return batch_.deletedSections.count(s) || batch_.reloadedSections.count(s); };
  std::set<std::size_t> renewedSections = batch_.insertedSections;  // their rows are not counted
  for (std::size_t s : batch_.reloadedSections) renewedSections.insert(*newSection(s));

  // deletedIn and movedOutOf are keyed by old section; insertedIn and movedInto are keyed by new
  // section, matching how the balance below reads them.
  std::map<std::size_t, std::size_t> deletedIn, insertedIn, movedOutOf, movedInto;
  // Deletions and reloads name rows of before the batch.
  auto checkOldRow = [&](const base::IndexPath& path, const char* verb) {
    std::size_t s = path.section(), r = path.row();
    // The section test comes first so that before[s] is never read out of range.
    if (s >= before.size())
      inconsistent("attempt to %s row %zu from section %zu, but there are only %zu sections before the update", verb, r, s, before.size());
    if (r >= before[s])
      inconsistent("attempt to %s row %zu from section %zu which only contains %zu rows before the update", verb, r, s, before[s]);
  };
  for (const auto& path : batch_.deletedRows) {
    checkOldRow(path, "delete");
    // Rows of a section that is deleted or reloaded are validated but not counted, because the
    // whole section leaves.
    if (sectionGoesAway(path.section())) continue;
    rowsGone_[path.section()].insert(path.row());
    ++deletedIn[path.section()];
  }
  // Reloaded rows are not recorded as gone or taken, so placeAfter keeps them among their
  // neighbours.
  for (const auto& path : batch_.reloadedRows) {
    checkOldRow(path, "reload");
    if (batch_.deletedRows.count(path)) inconsistent("attempt to delete and reload the same index path (%s)", describeIndexPath(path).c_str());
  }
  for (const auto& path : batch_.insertedRows) {
    std::size_t s = path.section(), r = path.row();
    if (s >= after.size())
      inconsistent("attempt to insert row %zu into section %zu, but there are only %zu sections after the update", r, s, after.size());
    if (r >= after[s])
      inconsistent("attempt to insert row %zu into section %zu, but there are only %zu rows in section %zu after the update", r, s,
                   after[s], s);
    // Rows inserted into a new or reloaded section are not counted, since those sections are not
    // balanced below.
    if (renewedSections.count(s)) continue;
    rowsTaken_[s].insert(r);
    ++insertedIn[s];
  }
  for (const auto& [from, to] : batch_.movedRows) {
    std::string f = describeIndexPath(from), t = describeIndexPath(to);
    // The ternaries report 0 rows instead of indexing past the end when the section itself is out
    // of range.
    if (from.section() >= before.size() || from.row() >= before[from.section()])
      inconsistent("attempt to move index path (%s) that does not exist - there are only %zu rows in section %zu before the update",
                   f.c_str(), from.section() < before.size() ? before[from.section()] : 0, from.section());
    if (to.section() >= after.size() || to.row() >= after[to.section()])
      inconsistent(
          "attempt to move index path (%s) to index path (%s) that does not exist - there are only %zu rows in section %zu after the update",
          f.c_str(), t.c_str(), to.section() < after.size() ? after[to.section()] : 0, to.section());
    if (sectionGoesAway(from.section())) inconsistent("attempt to move a row out of section %zu, which is being deleted or reloaded", from.section());
    if (renewedSections.count(to.section())) inconsistent("cannot move a row into a newly inserted section (%zu)", to.section());
    if (batch_.deletedRows.count(from) || batch_.reloadedRows.count(from))
      inconsistent("attempt to perform a delete and a move from the same index path (%s)", f.c_str());
    if (batch_.insertedRows.count(to)) inconsistent("attempt to perform an insert and a move to the same index path (%s)", t.c_str());
    // Deleted and reloaded sources were rejected above, so a failed insert here means the same row
    // is moved twice. A failed target insert likewise means two moves share the target.
    if (!rowsGone_[from.section()].insert(from.row()).second) inconsistent("attempt to move index path (%s) twice", f.c_str());
    if (!rowsTaken_[to.section()].insert(to.row()).second)
      inconsistent("attempt to move two rows to the same index path (%s)", t.c_str());
    rowMovedTo_[from] = to;
    ++movedOutOf[from.section()];
    ++movedInto[to.section()];
  }

  // Balances each surviving old section against its new position. For example, 5 rows, 1 inserted,
  // 1 moved in, 2 deleted and 1 moved out gives 7 − 3 = 4, which must equal after[n]. The expected
  // < removed test avoids unsigned wrap.
  for (std::size_t o = 0; o < before.size(); ++o) {
    if (sectionGoesAway(o)) continue;
    std::size_t n = *newSection(o);
    std::size_t expected = before[o] + insertedIn[n] + movedInto[n];
    std::size_t removed = deletedIn[o] + movedOutOf[o];
    if (expected < removed || expected - removed != after[n])
      inconsistent(
          "Invalid update: invalid number of rows in section %zu. The number of rows contained in an existing section after "
          "the update (%zu) must be equal to the number of rows contained in that section before the update (%zu), plus or "
          "minus the number of rows inserted or deleted from that section (%zu inserted, %zu deleted) and plus or minus the "
          "number of rows moved into or out of that section (%zu moved in, %zu moved out).",
          n, after[n], before[o], insertedIn[n], deletedIn[o], movedInto[n], movedOutOf[o]);
  }
}

std::optional<std::size_t> TableViewBatchPlan::newSection(std::size_t oldSection) const {
  if (batch_.deletedSections.count(oldSection)) return std::nullopt;
  if (auto moved = sectionMovedTo_.find(oldSection); moved != sectionMovedTo_.end()) return moved->second;
  // The rank is the old index minus the sections gone below it. For example, sections A B C D with
  // B deleted and a section inserted at 0: C has rank 2 − 1 = 1, then {0} pushes it to slot 2.
  return freeSlot(oldSection - countBelow(sectionsGone_, oldSection), sectionsTaken_);
}

std::optional<base::IndexPath> TableViewBatchPlan::newIndexPath(const base::IndexPath& old) const {
  // Reloaded content counts as new, so these answer none here even though placeAfter gives them a
  // place.
  if (batch_.reloadedSections.count(old.section()) || batch_.reloadedRows.count(old)) return std::nullopt;
  return placeAfter(old);
}

std::optional<base::IndexPath> TableViewBatchPlan::placeAfter(const base::IndexPath& old) const {
  std::size_t s = old.section(), r = old.row();
  if (batch_.deletedSections.count(s)) return std::nullopt;
  if (batch_.reloadedSections.count(s)) {
    // newSection has a value here, because reloaded sections cannot be deleted.
    std::size_t n = *newSection(s);
    if (n >= rowsAfter_.size() || r >= rowsAfter_[n]) return std::nullopt;
    return base::IndexPath{n, r};
  }
  // A move is checked before the rank path, because a moved row's place is its explicit target and
  // not its shifted index.
  if (auto moved = rowMovedTo_.find(old); moved != rowMovedTo_.end()) return moved->second;
  if (batch_.deletedRows.count(old)) return std::nullopt;
  std::size_t n = *newSection(s);
  auto gone = rowsGone_.find(s);
  // Gone rows are looked up by old section and taken rows by new section. For example, rows a–e
  // with b deleted and a row inserted at 0: d has rank 3 − 1 = 2, then {0} pushes it to slot 3.
  std::size_t rank = r - (gone == rowsGone_.end() ? 0 : countBelow(gone->second, r));
  auto taken = rowsTaken_.find(n);
  // find with a shared empty set keeps this const method from adding entries to rowsTaken_, as
  // operator[] would.
  static const std::set<std::size_t> none;
  return base::IndexPath{n, freeSlot(rank, taken == rowsTaken_.end() ? none : taken->second)};
}

}  // namespace ui
