/*
 * Tracks the main thread's view of the store's records. Objects are made from rows or inserted,
 * and their changes are kept in the inserted_, updated_ and deleted_ lists. Each change also lands
 * once in pending_, which a single queued main-queue task posts as an objects-did-change
 * notification. The registry maps a hierarchy root and primary key to a weak object pointer, so a
 * row yields one object while something holds it. Fetches run compiled SQL and then lay unsaved
 * changes over the rows. save writes rows and journal in one transaction, updates objects only
 * after commit, and posts a did-save notification for other contexts to merge.
 */
#include "platform/store/context.h"

#include <algorithm>
#include <chrono>

#include "platform/dispatch/queue.h"
#include "platform/store/fetch_sql.h"
#include "platform/store/journal.h"
#include "platform/store/row_writer.h"

namespace store {

namespace {

// Every use of a context but perform and performAndWait is the main thread's.
void checkMainThread() { dispatch::checkMainThread("the store's main context"); }

// The code defaults to 1; the reason becomes the error's localized description.
base::Error storeError(const std::string& reason, std::int64_t code = 1) {
  return base::Error{kStoreErrorDomain, code, {{base::kLocalizedDescriptionKey, reason}}};
}

// Matches by identity, not by value, and removes every occurrence.
void eraseObject(std::vector<ManagedObjectPtr>& list, const ManagedObject* object) {
  list.erase(std::remove_if(list.begin(), list.end(), [&](const ManagedObjectPtr& o) { return o.get() == object; }),
             list.end());
}

// Notification user info carries object IDs as absolute URI strings.
base::Array uriArray(const std::vector<ObjectID>& ids) {
  base::Array uris;
  for (const ObjectID& id : ids) uris.emplace_back(id.URIRepresentation().absoluteString());
  return uris;
}

}  // namespace

// Row reading shared by fetches and single-row look-ups.
struct FetchSupport {
  // The fetch SQL puts the primary key in column 0 and the entity name in column 1, so value i
  // comes from column i + 2. With three values, columns 2, 3 and 4 are read.
  static void readRow(ManagedObject& object, const sql::Statement& row) {
    for (std::size_t i = 0; i < object.values_.size(); ++i) object.values_[i] = row.value(static_cast<int>(i) + 2);
  }
};

// With a store, the store's shared model is used and the model argument is ignored.
std::shared_ptr<Context> Context::create(std::shared_ptr<const Model> model, std::shared_ptr<Store> store) {
  auto context = std::shared_ptr<Context>(new Context);
  context->model_ = store ? store->sharedModel() : std::move(model);
  context->store_ = std::move(store);
  return context;
}

Context::~Context() = default;

// Throws for an unknown or abstract entity. The object keeps primary key 0 until saved and is
// found meanwhile by its temporary key. awakeFromInsert runs last: the object is already marked
// inserted and announced, so objectDidChange adds no duplicate entry for edits made there.
ManagedObjectPtr Context::insertNewObjectForEntityForName(const std::string& entityName) {
  checkMainThread();
  const Entity* entity = model_ ? model_->entity(entityName) : nullptr;
  if (!entity || entity->isAbstract())
    throw base::Exception("NSInternalInconsistencyException", "cannot insert an object of entity \"" + entityName + "\"");
  ManagedObjectPtr object = makeObject(*entity, 0);
  object->temporaryKey_ = nextTemporaryKey_++;
  object->inserted_ = true;
  for (const Attribute* attribute : entity->attributes())
    if (!attribute->defaultValue.isNull()) object->values_[attribute->column] = attribute->defaultValue;
  inserted_.push_back(object);
  object->announced_ = ManagedObject::Announced::Inserted;
  pending_.inserted.push_back(object);
  scheduleProcessing();
  object->awakeFromInsert();
  return object;
}

// Without a store the store identifier is empty, so existingObjectWithID never matches the
// object's ID.
ManagedObjectPtr Context::makeObject(const Entity& entity, std::int64_t primaryKey) {
  ManagedObjectPtr object = makeManagedObject(entity);
  object->model_ = model_;
  object->context_ = weak_from_this();
  object->storeIdentifier_ = store_ ? store_->identifier() : std::string();
  object->primaryKey_ = primaryKey;
  return object;
}

// Deleted objects are ignored. An inserted object stays out of updated_ because save writes it
// whole. updated_ keeps the list free of duplicates, and announced_ keeps each object once in the
// pending batch.
void Context::objectDidChange(ManagedObject& object) {
  if (object.deleted_) return;
  if (!object.inserted_ && !object.updated_) {
    object.updated_ = true;
    updated_.push_back(object.shared_from_this());
  }
  if (object.announced_ == ManagedObject::Announced::None) {
    object.announced_ = ManagedObject::Announced::Updated;
    pending_.updated.push_back(object.shared_from_this());
  }
  scheduleProcessing();
}

// deleted_ is set before recursing, so a cascade that returns to this object stops at the early
// return. Only to-many relationships are walked: cascade deletes each related object, while any
// other rule clears the related object's inverse.
void Context::deleteObject(const ManagedObjectPtr& object) {
  checkMainThread();
  if (!object || object->deleted_) return;
  if (object->context_.lock().get() != this)
    throw base::Exception("NSInvalidArgumentException", "an object can only be deleted from its own context");
  object->deleted_ = true;
  for (const Relationship* r : object->entity().relationships()) {
    if (!r->toMany) continue;
    for (const ManagedObjectPtr& related : object->objectsForKey(r->name)) {
      if (r->deleteRule == DeleteRule::Cascade) deleteObject(related);
      else related->setObjectForKey(r->inverse->name, nullptr);
    }
  }
  object->prepareForDeletion();

  // An insert not yet announced just disappears from the batch. Otherwise the deletion is
  // announced, and a pending update for it is dropped. For example, an object inserted, announced,
  // then deleted is announced as deleted but never reaches the store.
  if (object->announced_ == ManagedObject::Announced::Inserted) eraseObject(pending_.inserted, object.get());
  else {
    if (object->announced_ == ManagedObject::Announced::Updated) eraseObject(pending_.updated, object.get());
    pending_.deleted.push_back(object);
  }
  object->announced_ = ManagedObject::Announced::Deleted;
  // An unsaved object has no row, so it leaves inserted_ and is not queued for a row deletion.
  if (object->inserted_) {
    object->inserted_ = false;
    eraseObject(inserted_, object.get());
  } else {
    deleted_.push_back(object);
  }
  scheduleProcessing();
}

bool Context::hasChanges() const {
  checkMainThread();
  if (!inserted_.empty() || !deleted_.empty()) return true;
  // updated_ keeps objects deleted later; they count through deleted_ instead.
  return std::any_of(updated_.begin(), updated_.end(), [](const ManagedObjectPtr& o) { return !o->deleted_; });
}

void Context::scheduleProcessing() {
  // At most one processing task is queued at a time. The weak capture lets a destroyed context
  // skip it.
  if (processingScheduled_) return;
  processingScheduled_ = true;
  dispatch::Queue::main().async([weak = weak_from_this()] {
    if (auto context = weak.lock()) context->processPendingChanges();
  });
}

void Context::processPendingChanges() {
  checkMainThread();
  // Cleared first so changes made by observers of this post schedule a new round. pending_ is
  // emptied before posting, and announced_ is reset so those objects can be announced again.
  processingScheduled_ = false;
  if (pending_.inserted.empty() && pending_.updated.empty() && pending_.deleted.empty()) return;
  auto changes = std::make_shared<ContextChanges>(std::move(pending_));
  pending_ = ContextChanges();
  for (auto* list : {&changes->inserted, &changes->updated, &changes->deleted})
    for (const ManagedObjectPtr& o : *list) o->announced_ = ManagedObject::Announced::None;
  base::NotificationCenter::defaultCenter().post(base::Notification{kObjectsDidChangeNotification, this, {}, changes});
}

void Context::perform(std::function<void()> block) {
  dispatch::Queue::main().async([weak = weak_from_this(), block = std::move(block)] {
    // A block queued after the context was destroyed is dropped.
    if (weak.lock()) block();
  });
}

void Context::performAndWait(const std::function<void()>& block) { dispatch::Queue::main().sync(block); }

ManagedObjectPtr Context::registeredObject(const Entity& root, std::int64_t primaryKey) const {
  auto table = registry_.find(&root);
  if (table == registry_.end()) return nullptr;
  auto it = table->second.find(primaryKey);
  // Null when the root has no table, the key is absent, or the object has expired.
  return it == table->second.end() ? nullptr : it->second.lock();
}

void Context::sweepRegistry() {
  std::size_t live = 0;
  for (auto& [root, table] : registry_) {
    std::erase_if(table, [](const auto& entry) { return entry.second.expired(); });
    live += table.size();
  }
  // Expired entries are dropped, and the next sweep waits until the table doubles, but never below
  // 1024 entries: 700 live entries give 1400, and 300 give 1024.
  sweepThreshold_ = std::max<std::size_t>(1024, live * 2);
}

ManagedObjectPtr Context::objectForRow(const Entity& root, std::int64_t primaryKey) {
  // The registry is consulted first, so an object already in memory keeps its unsaved values.
  if (ManagedObjectPtr registered = registeredObject(root, primaryKey)) return registered;
  if (!store_) return nullptr;
  std::optional<Row> row = store_->rows().readRow(root, primaryKey);
  if (!row) return nullptr;
  // The row names its own entity, which may be a subentity of root; it is registered under root.
  ManagedObjectPtr object = makeObject(*row->entity, primaryKey);
  object->values_ = std::move(row->columns);
  registry_[&root][primaryKey] = object;
  return object;
}

bool Context::hasChangesIn(const Entity& root) const {
  // Matches by hierarchy root, so a change to any entity sharing the root counts.
  auto inHierarchy = [&](const ManagedObjectPtr& o) { return o->entity().root() == &root; };
  return std::any_of(inserted_.begin(), inserted_.end(), inHierarchy) ||
         std::any_of(updated_.begin(), updated_.end(), inHierarchy) ||
         std::any_of(deleted_.begin(), deleted_.end(), inHierarchy);
}

std::vector<ManagedObjectPtr> Context::executeFetchRequest(const FetchRequest& request, base::Error* error) {
  checkMainThread();
  const Entity* entity = model_ ? model_->entity(request.entityName) : nullptr;
  if (!entity) throw base::Exception("NSInvalidArgumentException", "no entity named \"" + request.entityName + "\"");
  if (!store_) {
    if (error) *error = storeError("the store is not open");
    return {};
  }
  const Entity& root = *entity->root();
  const bool pending = hasChangesIn(root);
  std::size_t limit = request.fetchLimit;
  // Rows of updated or deleted objects are skipped below, so SQL is asked for that many more. For
  // example, limit 10 with 2 updated and 1 deleted fetches 13; the result is cut back to 10 at the
  // end.
  if (pending && limit) limit += updated_.size() + deleted_.size();  // rows that memory may take out

  CompiledFetch fetch = compileFetch(*entity, request, limit);
  sql::Database& db = store_->database();
  sql::Statement statement = db.prepare(fetch.sql);
  if (!statement) {
    if (error) *error = store_->lastError();
    return {};
  }
  for (std::size_t i = 0; i < fetch.parameters.size(); ++i) statement.bind(static_cast<int>(i) + 1, fetch.parameters[i]);

  // Sweeps only this root's table, and only once it passes the threshold.
  if (registry_.size() && registry_[&root].size() > sweepThreshold_) sweepRegistry();
  auto& table = registry_[&root];
  std::vector<ManagedObjectPtr> results;
  int rc;
  while ((rc = statement.step()) == SQLITE_ROW) {
    // Column 0 holds the primary key, and column 1 holds the entity name read below.
    std::int64_t key = statement.integer(0);
    ManagedObjectPtr object;
    if (auto it = table.find(key); it != table.end()) object = it->second.lock();
    if (object) {
      // Changed objects skip their row; an updated object still matching is added from memory
      // below, and a deleted one drops out. An unchanged registered object is overwritten with the
      // row's values.
      if (object->updated_ || object->deleted_) continue;  // memory decides for changed objects
      FetchSupport::readRow(*object, statement);
    } else {
      const unsigned char* name = sqlite3_column_text(statement.raw(), 1);
      const Entity* rowEntity = name ? model_->entity(reinterpret_cast<const char*>(name)) : nullptr;
      if (!rowEntity || rowEntity->root() != &root) continue;  // a row of an entity this model lacks
      object = makeObject(*rowEntity, key);
      FetchSupport::readRow(*object, statement);
      table[key] = object;
    }
    results.push_back(std::move(object));
  }
  // A failed step returns nothing, not the rows read so far.
  if (rc != SQLITE_DONE) {
    if (error) *error = store_->lastError();
    return {};
  }
  // With no unsaved changes in this hierarchy, the SQL order and limit are already final.
  if (!pending) return results;

  // Unsaved inserts and updates are matched in memory against kind and predicate. This includes
  // updated objects whose stored row no longer matches the SQL.
  for (const auto* list : {&inserted_, &updated_})
    for (const ManagedObjectPtr& object : *list) {
      if (object->deleted_) continue;
      bool kind = request.includesSubentities ? object->entity().isKindOf(entity) : &object->entity() == entity;
      if (!kind || (request.predicate && !request.predicate->evaluateWithObject(*object))) continue;
      results.push_back(object);
    }
  // Stable, so objects that compare equal keep the SQL order, followed by the in-memory additions.
  std::stable_sort(results.begin(), results.end(), [&](const ManagedObjectPtr& a, const ManagedObjectPtr& b) {
    return fetchOrderLess(request.sortDescriptors, *a, *b);
  });
  if (request.fetchLimit && results.size() > request.fetchLimit) results.resize(request.fetchLimit);
  return results;
}

std::optional<std::size_t> Context::countForFetchRequest(const FetchRequest& request, base::Error* error) {
  checkMainThread();
  const Entity* entity = model_ ? model_->entity(request.entityName) : nullptr;
  if (!entity) throw base::Exception("NSInvalidArgumentException", "no entity named \"" + request.entityName + "\"");
  if (!store_) {
    if (error) *error = storeError("the store is not open");
    return std::nullopt;
  }
  // Unsaved changes can change the count, so it is taken from a full fetch that includes them.
  if (hasChangesIn(*entity->root())) {
    base::Error fetchError;
    // Code 0 marks no error: the fetch writes the error only when it fails.
    fetchError.code = 0;
    std::vector<ManagedObjectPtr> objects = executeFetchRequest(request, &fetchError);
    if (fetchError.code != 0) {
      if (error) *error = fetchError;
      return std::nullopt;
    }
    return objects.size();
  }
  CompiledFetch count = compileCount(*entity, request);
  sql::Statement statement = store_->database().prepare(count.sql);
  if (!statement) {
    if (error) *error = store_->lastError();
    return std::nullopt;
  }
  for (std::size_t i = 0; i < count.parameters.size(); ++i) statement.bind(static_cast<int>(i) + 1, count.parameters[i]);
  if (statement.step() != SQLITE_ROW) {
    if (error) *error = store_->lastError();
    return std::nullopt;
  }
  // The count query yields one row whose first column is the count.
  return static_cast<std::size_t>(statement.integer(0));
}

bool Context::save(base::Error* error) {
  checkMainThread();
  // Posts the pending batch first, so objects-did-change observers hear of these changes before
  // did-save.
  processPendingChanges();
  if (!hasChanges()) return true;
  if (!store_) {
    if (error) *error = storeError("the store is not open");
    return false;
  }
  sql::Database& db = store_->database();
  // Copies, because the context's lists are cleared after commit. Updated objects deleted later
  // are left out of updates.
  std::vector<ManagedObjectPtr> inserts = inserted_, deletes = deleted_, updates;
  for (const ManagedObjectPtr& o : updated_)
    if (!o->deleted_) updates.push_back(o);

  std::unordered_map<const ManagedObject*, std::int64_t> newKeys;
  // An object saved earlier gives its own key, and one inserted earlier in this save gives its new
  // key. Any other object gives null.
  auto keyOf = [&](const ManagedObjectPtr& target) -> base::Value {
    if (target->primaryKey_) return base::Value(target->primaryKey_);
    auto it = newKeys.find(target.get());
    return it == newKeys.end() ? base::Value() : base::Value(it->second);
  };
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The journal records each changed key's value; a to-one relationship as the related record's identity.
  auto journalEntry = [&](const ManagedObjectPtr& o, std::int64_t key, const char* change) {
    JournalEntry entry;
    entry.entity = o->entity().name();
    if (std::string identifier = o->journalIdentifier(); !identifier.empty()) entry.globalIdentifier = identifier;
    entry.primaryKey = key;
    entry.change = change;
    entry.date = now;
    // A deletion entry carries no keys or values.
    if (change != std::string_view(kJournalDelete)) {
      entry.keys = o->changedKeys();
      const Hierarchy& h = o->entity().hierarchy();
      for (const std::string& name : entry.keys) {
        const int c = h.columnIndex(name);
        if (!h.columns[c].isToOne) {
          entry.values[name] = o->values_[c];
        } else {
          ManagedObjectPtr target = o->toOne(c);
          std::string identity = target ? target->journalIdentifier() : std::string();
          entry.values[name] = identity.empty() ? base::Value() : base::Value(identity);
        }
      }
    }
    return entry;
  };

  RowWriter& rows = store_->rows();
  auto write = [&](sql::Transaction& transaction) -> bool {
    if (!transaction) return false;
    // An insert whose to-one target has no key yet is written with null, then linked after all
    // inserts. Inserts [A, B] with A pointing at B: A is written with a null link, B gets key 7,
    // then A's column is updated to 7.
    std::vector<std::pair<ManagedObjectPtr, int>> laterLinks;  // to-one links to objects inserted further on
    for (const ManagedObjectPtr& o : inserts) {
      std::vector<base::Value> columns = o->values_;
      for (const auto& [column, target] : o->unsavedTargets_) {
        columns[column] = keyOf(target);
        if (columns[column].isNull()) laterLinks.emplace_back(o, column);
      }
      std::optional<std::int64_t> key = rows.insertRow(o->entity(), columns);
      if (!key) return false;
      newKeys[o.get()] = *key;
    }
    auto update = [&](const ManagedObjectPtr& o, std::int64_t key, const std::vector<int>& columns) {
      std::vector<base::Value> values;
      for (int c : columns) {
        auto t = o->unsavedTargets_.find(c);
        // Columns holding an unsaved to-one target take the target's key; others take the stored
        // value.
        values.push_back(t != o->unsavedTargets_.end() ? keyOf(t->second) : o->values_[c]);
      }
      return rows.updateRow(o->entity(), key, columns, values);
    };
    for (const auto& [o, column] : laterLinks)
      if (!update(o, newKeys[o.get()], {column})) return false;
    for (const ManagedObjectPtr& o : updates) {
      std::vector<int> columns;
      // The changed_ flags select which columns the update writes.
      for (std::size_t i = 0; i < o->changed_.size(); ++i)
        if (o->changed_[i]) columns.push_back(static_cast<int>(i));
      if (!update(o, o->primaryKey_, columns)) return false;
    }
    for (const ManagedObjectPtr& o : deletes)
      if (!rows.deleteRow(*o->entity().root(), o->primaryKey_)) return false;
    std::optional<bool> journaling = isJournalEnabled(db);
    // No answer about journaling aborts the save rather than skipping the journal.
    if (!journaling) return false;
    if (*journaling) {
      // Deletions first, then changes, then new records: a record that takes the identity of one this
      // save deleted or renamed comes after it.
      std::vector<JournalEntry> entries;
      for (const ManagedObjectPtr& o : deletes) entries.push_back(journalEntry(o, o->primaryKey_, kJournalDelete));
      for (const ManagedObjectPtr& o : updates) entries.push_back(journalEntry(o, o->primaryKey_, kJournalUpdate));
      for (const ManagedObjectPtr& o : inserts) entries.push_back(journalEntry(o, newKeys[o.get()], kJournalInsert));
      if (!appendJournalEntries(db, std::move(entries))) return false;
    }
    return transaction.commit();
  };

  {
    sql::Transaction transaction(db);
    if (!write(transaction)) {
      // The error is taken before rollback, so the failure that stopped the write is the one
      // reported.
      base::Error failure = store_->lastError();
      transaction.rollback();
      if (error) *error = failure;
      return false;
    }
  }

  // Committed: the objects take their row keys and forget their changes.
  auto changes = std::make_shared<ContextChanges>();
  for (const ManagedObjectPtr& o : inserts) {
    // Keys are given only after commit, so a failed save leaves the objects unsaved and the save
    // can be retried.
    o->primaryKey_ = newKeys[o.get()];
    o->inserted_ = false;
    registry_[o->entity().root()][o->primaryKey_] = o;
  }
  for (const auto* list : {&inserts, &updates})
    for (const ManagedObjectPtr& o : *list) {
      for (auto& [column, target] : o->unsavedTargets_)
        o->values_[column] = target->primaryKey_ ? base::Value(static_cast<long long>(target->primaryKey_)) : base::Value();
      o->unsavedTargets_.clear();
      o->updated_ = false;
      std::fill(o->changed_.begin(), o->changed_.end(), false);
    }
  for (const ManagedObjectPtr& o : deletes) {
    // A saved deletion leaves the registry, so a later look-up reads the store instead.
    if (auto table = registry_.find(o->entity().root()); table != registry_.end()) table->second.erase(o->primaryKey_);
    changes->deletedIDs.push_back(o->objectID());
  }
  for (const ManagedObjectPtr& o : inserts) changes->insertedIDs.push_back(o->objectID());
  for (const ManagedObjectPtr& o : updates) changes->updatedIDs.push_back(o->objectID());
  changes->inserted = inserts;
  changes->updated = updates;
  changes->deleted = deletes;
  inserted_.clear();
  updated_.clear();
  deleted_.clear();

  // didSave runs only after every object and list is settled.
  for (const auto* list : {&inserts, &updates, &deletes})
    for (const ManagedObjectPtr& o : *list) o->didSave();

  base::Dictionary userInfo{{kInsertedObjectsKey, uriArray(changes->insertedIDs)},
                            {kUpdatedObjectsKey, uriArray(changes->updatedIDs)},
                            {kDeletedObjectsKey, uriArray(changes->deletedIDs)}};
  // The payload carries the change lists that mergeChangesFromContextDidSaveNotification reads in
  // other contexts.
  base::NotificationCenter::defaultCenter().post(base::Notification{kDidSaveNotification, this, std::move(userInfo), changes});
  return true;
}

ManagedObjectPtr Context::existingObjectWithID(const ObjectID& objectID, base::Error* error) {
  checkMainThread();
  auto missing = [&]() -> ManagedObjectPtr {
    // Every way of not finding the object reports code 133000.
    if (error) *error = storeError("no object with this ID", 133000);
    return nullptr;
  };
  if (!objectID.entity || !store_ || objectID.storeIdentifier != store_->identifier()) return missing();
  // A temporary ID can only name an unsaved insert of this context, matched by temporary key and
  // exact entity.
  if (objectID.isTemporaryID()) {
    for (const ManagedObjectPtr& o : inserted_)
      if (o->temporaryKey_ == objectID.temporaryKey && &o->entity() == objectID.entity) return o;
    return missing();
  }
  ManagedObjectPtr object = objectForRow(*objectID.entity->root(), objectID.primaryKey);
  // The row may belong to another entity of the hierarchy, so the ID's entity must be an ancestor
  // of the row's entity or the same one.
  if (!object || !object->entity().isKindOf(objectID.entity)) return missing();
  return object;
}

ManagedObjectPtr Context::managedObjectForURIRepresentation(const base::URL& uri) {
  checkMainThread();
  if (!store_) return nullptr;
  std::optional<ObjectID> id = store_->managedObjectIDForURIRepresentation(uri);
  // Null when there is no store or the URI names no object ID.
  return id ? existingObjectWithID(*id) : nullptr;
}

bool Context::refreshFromStore(ManagedObject& object) {
  const Entity& root = *object.entity().root();
  std::optional<Row> row = store_->rows().readRow(root, object.primaryKey_);
  if (!row) {
    // Only a row known to be gone takes the object away; a read that failed keeps what memory has.
    std::optional<base::Value> present = store_->database().value(
        "SELECT 1 FROM " + sql::quoted(root.name()) + " WHERE " + kPrimaryKeyColumn + " = ?", object.primaryKey_);
    return !present || !present->isNull();
  }
  for (std::size_t i = 0; i < object.values_.size(); ++i)
    if (!object.changed_[i]) object.values_[i] = row->columns[i];
  return true;
}

void Context::forget(ManagedObject& object) {
  object.deleted_ = true;
  // Held so the erasures below cannot release the last reference while the object is in use.
  ManagedObjectPtr held = object.shared_from_this();
  eraseObject(updated_, &object);
  eraseObject(deleted_, &object);
  if (auto table = registry_.find(object.entity().root()); table != registry_.end()) table->second.erase(object.primaryKey_);
  if (object.announced_ == ManagedObject::Announced::Updated) eraseObject(pending_.updated, &object);
  // Announced as deleted once, even when forgotten twice.
  if (object.announced_ != ManagedObject::Announced::Deleted) pending_.deleted.push_back(held);
  object.announced_ = ManagedObject::Announced::Deleted;
}

void Context::mergeChangesFromContextDidSaveNotification(const base::Notification& notification) {
  checkMainThread();
  // A context ignores its own saves and any other notification name.
  if (notification.name != kDidSaveNotification || notification.object == this || !store_) return;
  auto changes = std::static_pointer_cast<ContextChanges>(notification.payload);
  if (!changes) return;
  for (const ObjectID& id : changes->deletedIDs)
    if (id.storeIdentifier == store_->identifier())
      if (ManagedObjectPtr o = registeredObject(*id.entity->root(), id.primaryKey)) forget(*o);
  for (const ObjectID& id : changes->updatedIDs) {
    if (id.storeIdentifier != store_->identifier()) continue;
    ManagedObjectPtr o = registeredObject(*id.entity->root(), id.primaryKey);
    if (!o || o->deleted_) continue;
    // A row that is gone after another save means the object is forgotten instead of refreshed.
    if (!refreshFromStore(*o)) {
      forget(*o);
      continue;
    }
    if (o->announced_ == ManagedObject::Announced::None) {
      o->announced_ = ManagedObject::Announced::Updated;
      pending_.updated.push_back(o);
    }
  }
  for (const ObjectID& id : changes->insertedIDs) {
    if (id.storeIdentifier != store_->identifier()) continue;
    // Loading through existingObjectWithID registers the new object, so later fetches and merges
    // find it.
    ManagedObjectPtr o = existingObjectWithID(id);
    if (o && o->announced_ == ManagedObject::Announced::None) {
      o->announced_ = ManagedObject::Announced::Inserted;
      pending_.inserted.push_back(o);
    }
  }
  // Posts the merged changes at once instead of waiting for the queued task.
  processPendingChanges();
}

}  // namespace store
