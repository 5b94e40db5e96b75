// How a fetched-results controller follows its context's changes and what it tells its delegate.
//
// The delegate hears, between will-change and did-change: deleted sections (old indexes, ascending),
// inserted sections (new indexes, ascending), deleted rows (old index paths, ascending), then the
// inserted, moved and updated rows (new index paths, ascending). A table that deletes at the old
// positions and inserts at the new ones ends up with exactly the controller's sections.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/store/fetched_results_controller.h"

namespace store {

struct FetchedResultsController::ContentChange {
  struct Row {
    ManagedObjectPtr object;
    std::optional<base::IndexPath> from, to;
    FetchedResultsChangeType type;
  };
  std::vector<std::pair<std::size_t, FetchedResultsSectionInfo>> deletedSections;  // old index, old contents
  std::vector<std::size_t> insertedSections;
  std::vector<Row> rows;

  bool empty() const { return deletedSections.empty() && insertedSections.empty() && rows.empty(); }
};

namespace {

std::unordered_set<const ManagedObject*> identities(const std::vector<ManagedObjectPtr>& objects) {
  std::unordered_set<const ManagedObject*> set;
  for (const ManagedObjectPtr& o : objects) set.insert(o.get());
  return set;
}

}  // namespace

void FetchedResultsController::contextDidChange(const ContextChanges& changes) {
  if (!fetched_) return;
  report(!updatesInPlace_ || touchesRelatedRecords(changes) ? updateByRefetch(changes) : updateInPlace(changes));
}

void FetchedResultsController::contextDidSave(const ContextChanges& changes) {
  // Rows were already reported as updated when the change was announced.
  if (fetched_ && touchesRelatedRecords(changes)) report(updateByRefetch(ContextChanges()));
}

bool FetchedResultsController::touchesRelatedRecords(const ContextChanges& changes) const {
  if (relatedRoots_.empty()) return false;
  for (const auto* list : {&changes.inserted, &changes.updated, &changes.deleted})
    for (const ManagedObjectPtr& o : *list)
      if (relatedRoots_.count(o->entity().root())) return true;
  return false;
}

FetchedResultsController::ContentChange FetchedResultsController::updateInPlace(const ContextChanges& changes) {
  // Each changed object once, with where it was and where it belongs now.
  struct Changed {
    ManagedObjectPtr object;
    std::optional<base::IndexPath> from, to;
    std::optional<Placement> now;
    bool keysChanged = false;
    bool leaves() const { return from && (!now || keysChanged); }
    bool enters() const { return now && (!from || keysChanged); }
  };
  std::vector<Changed> changed;
  std::unordered_set<const ManagedObject*> seen;
  for (const auto* list : {&changes.inserted, &changes.updated, &changes.deleted})
    for (const ManagedObjectPtr& o : *list) {
      if (!seen.insert(o.get()).second) continue;
      auto placed = placements_.find(o.get());
      std::optional<Placement> now;
      if (matchesRequest(*o)) now = placementOf(*o);
      if (placed == placements_.end() && !now) continue;
      Changed c{o, std::nullopt, std::nullopt, std::move(now)};
      if (placed != placements_.end()) {
        c.from = indexPathForObject(o);
        c.keysChanged = c.now && *c.now != placed->second;
      }
      changed.push_back(std::move(c));
    }

  ContentChange change;
  // Out go the objects that leave or move, last position first so that the others keep theirs; a
  // section that loses all of its objects goes with them.
  std::vector<const Changed*> leaving;
  for (const Changed& c : changed)
    if (c.leaves()) leaving.push_back(&c);
  std::sort(leaving.begin(), leaving.end(), [](const Changed* a, const Changed* b) { return *a->from > *b->from; });
  for (std::size_t i = 0; i < leaving.size();) {
    const std::size_t section = leaving[i]->from->section();
    std::size_t end = i;
    while (end < leaving.size() && leaving[end]->from->section() == section) ++end;
    for (std::size_t k = i; k < end; ++k) placements_.erase(leaving[k]->object.get());
    auto& objects = sections_[section].objects;
    if (end - i == objects.size()) {
      change.deletedSections.emplace_back(section, std::move(sections_[section]));
      sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(section));
    } else {
      for (std::size_t k = i; k < end; ++k) objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(leaving[k]->from->row()));
    }
    i = end;
  }
  std::reverse(change.deletedSections.begin(), change.deletedSections.end());

  // In go the objects that enter or move, each by a binary search for its place.
  std::vector<std::pair<std::string, ManagedObjectPtr>> newSections;  // name, an object in it
  for (const Changed& c : changed)
    if (c.enters()) {
      insertPlaced(c.object, *c.now, newSections);
      objectsStale_ = true;
    }
  if (!leaving.empty()) objectsStale_ = true;

  // A section emptied and filled again in the same change has not changed for the table.
  std::unordered_set<std::string> deletedNames, insertedNames;
  for (const auto& [index, section] : change.deletedSections) deletedNames.insert(section.name);
  for (const auto& [name, object] : newSections) insertedNames.insert(name);
  std::erase_if(change.deletedSections, [&](const auto& deleted) { return insertedNames.count(deleted.second.name) > 0; });
  for (const auto& [name, object] : newSections)
    if (!deletedNames.count(name)) change.insertedSections.push_back(indexPathForObject(object)->section());
  std::sort(change.insertedSections.begin(), change.insertedSections.end());

  std::vector<Changed*> gone, kept;
  for (Changed& c : changed) {
    if (c.now) c.to = indexPathForObject(c.object);
    (c.now ? kept : gone).push_back(&c);
  }
  std::sort(gone.begin(), gone.end(), [](const Changed* a, const Changed* b) { return *a->from < *b->from; });
  std::sort(kept.begin(), kept.end(), [](const Changed* a, const Changed* b) { return *a->to < *b->to; });
  for (const Changed* c : gone) change.rows.push_back({c->object, c->from, std::nullopt, FetchedResultsChangeType::Delete});
  const std::unordered_set<const ManagedObject*> updated = identities(changes.updated);
  for (const Changed* c : kept) {
    if (!c->from) change.rows.push_back({c->object, std::nullopt, c->to, FetchedResultsChangeType::Insert});
    else if (c->keysChanged) change.rows.push_back({c->object, c->from, c->to, FetchedResultsChangeType::Move});
    else if (updated.count(c->object.get())) change.rows.push_back({c->object, c->from, c->to, FetchedResultsChangeType::Update});
  }
  return change;
}

void FetchedResultsController::insertPlaced(const ManagedObjectPtr& object, Placement where,
                                            std::vector<std::pair<std::string, ManagedObjectPtr>>& newSections) {
  auto [section, row] = insertionPoint(*object, where);
  // Inside a section the object joins it; at a boundary it joins the neighbour of its name, or
  // starts a section of its own between the two.
  if (row == 0 && !(section < sections_.size() && sections_[section].name == where.section)) {
    if (section > 0 && sections_[section - 1].name == where.section) {
      row = sections_[--section].objects.size();
    } else {
      sections_.insert(sections_.begin() + static_cast<std::ptrdiff_t>(section),
                       {where.section, sectionIndexTitleForSectionName(where.section), {}});
      newSections.emplace_back(where.section, object);
    }
  }
  auto& objects = sections_[section].objects;
  objects.insert(objects.begin() + static_cast<std::ptrdiff_t>(row), object);
  placements_[object.get()] = std::move(where);
}

FetchedResultsController::ContentChange FetchedResultsController::updateByRefetch(const ContextChanges& changes) {
  ContentChange change;
  base::Error failure;
  std::vector<ManagedObjectPtr> objects = context_->executeFetchRequest(request_, &failure);
  if (failure.code != 0) return change;

  auto oldPlacements = std::move(placements_);
  auto oldSections = std::move(sections_);
  place(std::move(objects));

  std::unordered_map<const ManagedObject*, base::IndexPath> oldPaths;
  for (std::size_t s = 0; s < oldSections.size(); ++s)
    for (std::size_t r = 0; r < oldSections[s].objects.size(); ++r) {
      const ManagedObjectPtr& o = oldSections[s].objects[r];
      oldPaths.emplace(o.get(), base::IndexPath{s, r});
      if (!placements_.count(o.get())) change.rows.push_back({o, base::IndexPath{s, r}, std::nullopt, FetchedResultsChangeType::Delete});
    }
  const std::unordered_set<const ManagedObject*> updated = identities(changes.updated);
  for (std::size_t s = 0; s < sections_.size(); ++s)
    for (std::size_t r = 0; r < sections_[s].objects.size(); ++r) {
      const ManagedObjectPtr& o = sections_[s].objects[r];
      auto before = oldPlacements.find(o.get());
      if (before == oldPlacements.end())
        change.rows.push_back({o, std::nullopt, base::IndexPath{s, r}, FetchedResultsChangeType::Insert});
      else if (before->second != placements_.at(o.get()))
        change.rows.push_back({o, oldPaths.at(o.get()), base::IndexPath{s, r}, FetchedResultsChangeType::Move});
      else if (updated.count(o.get()))
        change.rows.push_back({o, oldPaths.at(o.get()), base::IndexPath{s, r}, FetchedResultsChangeType::Update});
    }

  std::unordered_set<std::string> oldNames, newNames;
  for (const auto& section : oldSections) oldNames.insert(section.name);
  for (const auto& section : sections_) newNames.insert(section.name);
  for (std::size_t i = 0; i < oldSections.size(); ++i)
    if (!newNames.count(oldSections[i].name)) change.deletedSections.emplace_back(i, std::move(oldSections[i]));
  for (std::size_t i = 0; i < sections_.size(); ++i)
    if (!oldNames.count(sections_[i].name)) change.insertedSections.push_back(i);
  return change;
}

void FetchedResultsController::report(const ContentChange& change) {
  if (change.empty()) return;
  auto delegate = delegate_.lock();
  if (!delegate) return;
  delegate->controllerWillChangeContent(*this);
  for (const auto& [index, section] : change.deletedSections)
    delegate->controllerDidChangeSection(*this, section, index, FetchedResultsChangeType::Delete);
  for (std::size_t index : change.insertedSections)
    delegate->controllerDidChangeSection(*this, sections_[index], index, FetchedResultsChangeType::Insert);
  for (const auto& row : change.rows) delegate->controllerDidChangeObject(*this, row.object, row.from, row.type, row.to);
  delegate->controllerDidChangeContent(*this);
}

}  // namespace store
