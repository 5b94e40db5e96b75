#pragma once
// Keeps the result of one fetch, split into sections by a key path, up to date with its context and
// tells a delegate what changed: rows inserted, deleted, moved (a changed sort or section key) and
// updated, and sections inserted and deleted. An object that stops matching the predicate leaves as a
// delete.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/index_path.h"
#include "platform/base/notification_center.h"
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
  ~FetchedResultsController();

  bool performFetch(base::Error* error = nullptr);

  const FetchRequest& fetchRequest() const { return request_; }
  const std::shared_ptr<Context>& managedObjectContext() const { return context_; }
  const std::optional<std::string>& sectionNameKeyPath() const { return sectionNameKeyPath_; }
  const std::string& cacheName() const { return cacheName_; }
  void setDelegate(std::weak_ptr<FetchedResultsControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<FetchedResultsControllerDelegate> delegate() const { return delegate_.lock(); }

  const std::vector<ManagedObjectPtr>& fetchedObjects() const { return objects_; }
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
  struct Placement {
    base::IndexPath indexPath;
    std::vector<base::Value> keys;  // section key, then sort keys, as they were when placed
  };
  void contextDidChange(const ContextChanges& changes);
  std::string sectionName(const ManagedObject& object) const;
  std::vector<base::Value> keysOf(const ManagedObject& object) const;
  void place(std::vector<ManagedObjectPtr> objects);

  FetchRequest request_;
  std::shared_ptr<Context> context_;
  std::optional<std::string> sectionNameKeyPath_;
  std::string cacheName_;
  std::weak_ptr<FetchedResultsControllerDelegate> delegate_;
  base::ObserverToken observer_;
  bool fetched_ = false;
  std::vector<ManagedObjectPtr> objects_;
  std::vector<FetchedResultsSectionInfo> sections_;
  std::unordered_map<const ManagedObject*, Placement> placements_;
};

}  // namespace store
