#pragma once
// Keeps the result of one fetch, split into sections by a key path, up to date with its context and
// tells a delegate what changed: rows inserted, deleted, moved (a changed sort or section key) and
// updated, and sections inserted and deleted. An object that stops matching the predicate leaves as a
// delete.
//
// A change is applied in place: only the changed objects are taken out and put back by a binary
// search in the fetch order, so a change costs in proportion to its size, not to the list's. The
// controller fetches everything again only where the changed objects alone cannot tell the new
// result: with a fetch limit, with sections that are not the first sort key, and when a record that
// the predicate reads through a relationship has changed. The store answers such a predicate with
// saved values only, so after the save of such a change it fetches once more.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/index_path.h"
#include "platform/base/scoped_observations.h"
#include "platform/store/context.h"

namespace store {

enum class FetchedResultsChangeType { Insert = 1, Delete = 2, Move = 3, Update = 4 };

struct FetchedResultsSectionInfo {
  std::string name;
  std::string indexTitle;
  std::vector<ManagedObjectPtr> objects;
  std::size_t numberOfObjects() const { return objects.size(); }
};

class FetchedResultsController;

class FetchedResultsControllerDelegate {
 public:
  virtual ~FetchedResultsControllerDelegate() = default;
  virtual void controllerWillChangeContent(FetchedResultsController&) {}
  virtual void controllerDidChangeSection(FetchedResultsController&, const FetchedResultsSectionInfo& section,
                                          std::size_t sectionIndex, FetchedResultsChangeType type) {}
  // Insert: newIndexPath only; Delete: indexPath only; Move and Update: both.
  virtual void controllerDidChangeObject(FetchedResultsController&, const ManagedObjectPtr& object,
                                         std::optional<base::IndexPath> indexPath, FetchedResultsChangeType type,
                                         std::optional<base::IndexPath> newIndexPath) {}
  virtual void controllerDidChangeContent(FetchedResultsController&) {}
};

class FetchedResultsController : public std::enable_shared_from_this<FetchedResultsController> {
 public:
  // The request must be sorted by the section key path first when there is one. The cache name is
  // accepted for the callers' sake; results are not cached between controllers.
  static std::shared_ptr<FetchedResultsController> initWithFetchRequest(FetchRequest request, std::shared_ptr<Context> context,
                                                                        std::optional<std::string> sectionNameKeyPath = std::nullopt,
                                                                        std::string cacheName = {});
  static void deleteCacheWithName(const std::string&) {}

  bool performFetch(base::Error* error = nullptr);

  const FetchRequest& fetchRequest() const { return request_; }
  const std::shared_ptr<Context>& managedObjectContext() const { return context_; }
  const std::optional<std::string>& sectionNameKeyPath() const { return sectionNameKeyPath_; }
  const std::string& cacheName() const { return cacheName_; }
  void setDelegate(std::weak_ptr<FetchedResultsControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<FetchedResultsControllerDelegate> delegate() const { return delegate_.lock(); }

  // Every section's objects, section after section. Valid until the next change.
  const std::vector<ManagedObjectPtr>& fetchedObjects() const;
  const std::vector<FetchedResultsSectionInfo>& sections() const { return sections_; }
  // Raises base::Exception "NSRangeException" for an index path outside the results.
  ManagedObjectPtr objectAtIndexPath(const base::IndexPath& indexPath) const;
  std::optional<base::IndexPath> indexPathForObject(const ManagedObjectPtr& object) const;
  // The index title of each section, in order, without repeats.
  std::vector<std::string> sectionIndexTitles() const;
  // The first letter of the name, capitalised.
  static std::string sectionIndexTitleForSectionName(const std::string& name);

 private:
  FetchedResultsController() = default;
  // Where an object was placed: its section's name and its sort values, as they were then. The list
  // stays ordered by these, whatever the objects hold until their change is announced.
  struct Placement {
    std::string section;
    std::vector<base::Value> sortValues;
    bool operator==(const Placement&) const = default;
  };
  struct ContentChange;

  std::string sectionName(const ManagedObject& object) const;
  Placement placementOf(const ManagedObject& object) const;
  bool matchesRequest(const ManagedObject& object) const;
  // True when the placed object comes before `object` placed at `where` in the fetch order.
  bool precedes(const ManagedObject& placed, const ManagedObject& object, const Placement& where) const;
  // The first (section, row) whose object does not precede `object` at `where`; past the last section
  // when all do.
  std::pair<std::size_t, std::size_t> insertionPoint(const ManagedObject& object, const Placement& where) const;
  void place(std::vector<ManagedObjectPtr> objects);
  void noteFetchShape();

  void contextDidChange(const ContextChanges& changes);
  void contextDidSave(const ContextChanges& changes);
  bool touchesRelatedRecords(const ContextChanges& changes) const;
  ContentChange updateInPlace(const ContextChanges& changes);
  ContentChange updateByRefetch(const ContextChanges& changes);
  void insertPlaced(const ManagedObjectPtr& object, Placement where,
                    std::vector<std::pair<std::string, ManagedObjectPtr>>& newSections);
  void report(const ContentChange& change);

  FetchRequest request_;
  std::shared_ptr<Context> context_;
  std::optional<std::string> sectionNameKeyPath_;
  std::string cacheName_;
  std::weak_ptr<FetchedResultsControllerDelegate> delegate_;
  bool fetched_ = false;
  std::vector<FetchedResultsSectionInfo> sections_;
  std::unordered_map<const ManagedObject*, Placement> placements_;
  mutable std::vector<ManagedObjectPtr> objects_;  // built from the sections when asked for
  mutable bool objectsStale_ = false;
  const Entity* entity_ = nullptr;
  // Whether a change can be applied in place (see above), and the tables of records that the predicate
  // reads through relationships, whose changes make it fetch again.
  bool updatesInPlace_ = false;
  std::unordered_set<const Entity*> relatedRoots_;
  // Last, so that the observations end before everything they read.
  base::ScopedObservations observations_;
};

}  // namespace store
