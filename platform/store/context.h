#pragma once
// The main-queue context: the one place where records are read and changed. Fetches and counts see
// unsaved inserts, changes and deletions; a save writes them in one transaction (with the change
// journal) or, on failure, reports an error and keeps them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/notification_center.h"
#include "platform/store/fetch_request.h"
#include "platform/store/managed_object.h"
#include "platform/store/store.h"

namespace store {

// Posted (object: the context) when a context has processed its changes, and after a save. The
// payload is a ContextChanges.
inline constexpr const char* kObjectsDidChangeNotification = "NSManagedObjectContextObjectsDidChangeNotification";
inline constexpr const char* kDidSaveNotification = "NSManagedObjectContextDidSaveNotification";
// User-info keys of both: arrays of the URI representations of the objects' IDs.
inline constexpr const char* kInsertedObjectsKey = "inserted";
inline constexpr const char* kUpdatedObjectsKey = "updated";
inline constexpr const char* kDeletedObjectsKey = "deleted";

struct ContextChanges {
  std::vector<ManagedObjectPtr> inserted, updated, deleted;
  std::vector<ObjectID> insertedIDs, updatedIDs, deletedIDs;  // did-save only: the committed IDs
};

class Context : public std::enable_shared_from_this<Context> {
 public:
  // A context of the model over `store`. Without a store (it could not be opened) records can still be
  // made in memory, but fetches answer nothing and saves report an error.
  static std::shared_ptr<Context> create(std::shared_ptr<const Model> model, std::shared_ptr<Store> store);
  ~Context();

  const Model& model() const { return *model_; }
  const std::shared_ptr<Store>& persistentStore() const { return store_; }

  // A new object of the entity, inserted; raises "NSInternalInconsistencyException" for an unknown or
  // abstract entity.
  ManagedObjectPtr insertNewObjectForEntityForName(const std::string& entityName);
  // Marks the object deleted and applies the delete rules of its relationships; the deletion is
  // written by the next save.
  void deleteObject(const ManagedObjectPtr& object);

  // Unsaved changes included. Without a store, or on an SQL failure, none (and the error).
  std::vector<ManagedObjectPtr> executeFetchRequest(const FetchRequest& request, base::Error* error = nullptr);
  // None on failure (the platform's not-found count).
  std::optional<std::size_t> countForFetchRequest(const FetchRequest& request, base::Error* error = nullptr);

  bool hasChanges() const;
  // True when saved (or nothing to save); false with the error when the save failed, changes kept.
  bool save(base::Error* error = nullptr);
  // Announces the changes made since the last announcement (objects-did-change). Also runs on a later
  // turn of the main queue after every change, and before every save.
  void processPendingChanges();

  // Runs the block on the main queue: `perform` later, `performAndWait` at once (inline on the main
  // thread; from another thread it waits for the main queue to run it).
  void perform(std::function<void()> block);
  void performAndWait(const std::function<void()>& block);

  // The object with the ID, from memory or the store; none when there is no such record (any more).
  ManagedObjectPtr existingObjectWithID(const ObjectID& objectID, base::Error* error = nullptr);
  ManagedObjectPtr managedObjectForURIRepresentation(const base::URL& uri);

  // Brings objects up to date with another context's did-save notification: changed values are read
  // again (this context's own unsaved values win, property by property), deleted objects leave.
  void mergeChangesFromContextDidSaveNotification(const base::Notification& notification);

  const std::vector<ManagedObjectPtr>& insertedObjects() const { return inserted_; }

 private:
  friend class ManagedObject;
  friend struct FetchSupport;
  Context() = default;

  ManagedObjectPtr makeObject(const Entity& entity, std::int64_t primaryKey);
  void objectDidChange(ManagedObject& object);
  void scheduleProcessing();
  ManagedObjectPtr registeredObject(const Entity& entity, std::int64_t primaryKey) const;
  ManagedObjectPtr objectForRow(const Entity& root, std::int64_t primaryKey);
  bool refreshFromStore(ManagedObject& object);
  std::vector<ManagedObjectPtr> unsavedObjectsOf(const Entity& entity) const;
  bool hasChangesIn(const Entity& entity) const;
  void forget(ManagedObject& object);
  void sweepRegistry();

  std::shared_ptr<const Model> model_;
  std::shared_ptr<Store> store_;
  std::uint64_t nextTemporaryKey_ = 1;
  // Saved objects by table and row key; changed objects are also held strongly by the lists below.
  std::unordered_map<const Entity*, std::unordered_map<std::int64_t, std::weak_ptr<ManagedObject>>> registry_;
  std::size_t sweepThreshold_ = 1024;
  std::vector<ManagedObjectPtr> inserted_, updated_, deleted_;
  ContextChanges pending_;
  bool processingScheduled_ = false;
};

}  // namespace store
