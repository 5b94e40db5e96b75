#pragma once
// One record of a store, held by one context. Attributes are read and written by key; to-one
// relationships hold the related record; to-many relationships are answered from the inverse side.
#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/date.h"
#include "platform/base/value.h"
#include "platform/store/object_id.h"

namespace store {

class Context;
class Entity;
class ManagedObject;
class Model;
struct Relationship;

using base::Date;

// Keys that a record class computes from its record instead of storing them (a highlight's marked
// text, read out of its archived range). valueForKey reaches them by name, as it reaches attributes;
// fetches and sorts, which the store runs over stored values, do not. A class declares its table once,
// in its derivedKeys(); the classes that extend it inherit the table.
class DerivedKeys {
 public:
  using Getter = std::function<base::Value(const ManagedObject&)>;

  DerivedKeys() = default;
  // Getters typed on the declaring class T; each is called only on objects of T.
  template <class T>
  static DerivedKeys of(std::initializer_list<std::pair<std::string, base::Value (*)(const T&)>> keys);

  // The getter of the key; null when there is none.
  const Getter* find(const std::string& key) const;

 private:
  std::map<std::string, Getter> getters_;
};

class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
 public:
  ManagedObject() = default;
  virtual ~ManagedObject() = default;
  ManagedObject(const ManagedObject&) = delete;
  ManagedObject& operator=(const ManagedObject&) = delete;

  const Entity& entity() const { return *entity_; }
  ObjectID objectID() const;
  // The context that holds the object; none once that context is gone.
  std::shared_ptr<Context> managedObjectContext() const { return context_.lock(); }
  bool isInserted() const { return inserted_; }
  bool isDeleted() const { return deleted_; }
  bool isUpdated() const { return updated_; }
  bool hasChanges() const { return inserted_ || updated_ || (deleted_ && primaryKey_ != 0); }
  // Keys changed since the last save (every key with a value for an inserted object).
  std::vector<std::string> changedKeys() const;

  // Attributes. An unknown key raises base::Exception "NSUnknownKeyException"; a value of the wrong
  // kind for the attribute's type raises "NSInvalidArgumentException". Dates read and write as seconds
  // since 1970; binary and transformable attributes as bytes.
  // An attribute's value, or a derived key's (derivedKeys()).
  base::Value valueForKey(const std::string& key) const;
  // The stored attribute alone, not copied; the typed reads below read it.
  const base::Value& primitiveValueForKey(const std::string& key) const;
  void setValueForKey(const std::string& key, base::Value value);
  std::optional<std::string> stringForKey(const std::string& key) const;
  std::int64_t integerForKey(const std::string& key) const;  // 0 when unset
  double realForKey(const std::string& key) const;          // 0 when unset
  bool boolForKey(const std::string& key) const;             // false when unset
  std::optional<Date> dateForKey(const std::string& key) const;
  void setDateForKey(const std::string& key, std::optional<Date> date);
  std::optional<base::Data> dataForKey(const std::string& key) const;
  // Sets each key of the dictionary; a null value clears the attribute. Subclasses convert values kept
  // in another form (archived ones) by overriding both.
  virtual void setValuesForKeysWithDictionary(const base::Dictionary& values);
  // The attributes of the keys, null for unset ones.
  virtual base::Dictionary dictionaryWithValuesForKeys(const std::vector<std::string>& keys) const;

  // To-one relationships: the related object or none. Setting also moves the object between the
  // destination's to-many sets, since those are answered from this side.
  std::shared_ptr<ManagedObject> objectForKey(const std::string& key) const;
  void setObjectForKey(const std::string& key, const std::shared_ptr<ManagedObject>& object);
  // To-many relationships: the related objects, unsaved changes included, in no promised order.
  std::vector<std::shared_ptr<ManagedObject>> objectsForKey(const std::string& key) const;
  void addObjectForKey(const std::string& key, const std::shared_ptr<ManagedObject>& object);
  void removeObjectForKey(const std::string& key, const std::shared_ptr<ManagedObject>& object);

  // Hooks for subclasses.
  virtual void awakeFromInsert() {}
  // The object is being deleted from its context (before the deletion is saved).
  virtual void prepareForDeletion() {}
  // The object's changes (or its deletion: isDeleted()) were committed.
  virtual void didSave() {}
  // After every write of `key` through the public setters; derived attributes are set here.
  virtual void didChangeValueForKey(const std::string& key) {}
  // The identity written to the change journal (the record's sync identity); empty for none.
  virtual std::string journalIdentifier() const { return {}; }
  // The keys the class computes (see DerivedKeys); none here.
  virtual const DerivedKeys& derivedKeys() const;

 protected:
  // Writes without the change hook (for derived attributes set from inside didChangeValueForKey).
  void setPrimitiveValueForKey(const std::string& key, base::Value value);

 private:
  friend class Context;
  friend class Predicate;
  friend struct FetchSupport;
  friend std::shared_ptr<ManagedObject> makeManagedObject(const Entity& entity);
  friend std::shared_ptr<ManagedObject> makeDetachedObject(std::shared_ptr<const Model> model, const Entity& entity,
                                                           std::vector<base::Value> columns, std::string storeIdentifier,
                                                           std::int64_t primaryKey);

  void checkThread() const;
  int attributeColumn(const std::string& key) const;
  const Relationship& relationshipNamed(const std::string& key, bool toMany) const;
  void writeColumn(int column, base::Value value, bool force = false);
  void setToOne(const Relationship& relationship, const std::shared_ptr<ManagedObject>& object);
  std::shared_ptr<ManagedObject> toOne(int column) const;
  std::shared_ptr<Context> requireContext() const;

  const Entity* entity_ = nullptr;
  std::shared_ptr<const Model> model_;  // keeps entity_ valid for as long as the object lives
  std::weak_ptr<Context> context_;
  std::string storeIdentifier_;
  std::int64_t primaryKey_ = 0;
  std::uint64_t temporaryKey_ = 0;
  bool inserted_ = false, updated_ = false, deleted_ = false;
  bool detached_ = false;  // made by makeDetachedObject: no context, no thread of its own
  enum class Announced { None, Inserted, Updated, Deleted } announced_ = Announced::None;  // in the pending batch
  std::vector<base::Value> values_;  // one per column of the entity's table
  std::vector<bool> changed_;
  // To-one columns that point at objects not saved yet (their row key is not known).
  std::map<int, std::shared_ptr<ManagedObject>> unsavedTargets_;
};

using ManagedObjectPtr = std::shared_ptr<ManagedObject>;

template <class T>
DerivedKeys DerivedKeys::of(std::initializer_list<std::pair<std::string, base::Value (*)(const T&)>> keys) {
  DerivedKeys table;
  for (const auto& [name, get] : keys)
    table.getters_[name] = [get = get](const ManagedObject& object) { return get(static_cast<const T&>(object)); };
  return table;
}

// Which class a context makes for an entity: the one registered for the entity, else for its nearest
// parent, else ManagedObject itself. Classes are registered once, before the first fetch.
using ManagedObjectFactory = std::function<std::shared_ptr<ManagedObject>()>;
std::shared_ptr<ManagedObject> makeManagedObject(const Entity& entity);
void registerManagedObjectClass(const std::string& entityName, ManagedObjectFactory factory);

// An object of the entity's class that belongs to no context, holding a row's column values (in the
// order of the entity's table): a read-only view of a record for work away from the main context, such
// as asking a record class for its identity or its derived values. Writing to it changes only the
// object. To-one relationships read as none.
std::shared_ptr<ManagedObject> makeDetachedObject(std::shared_ptr<const Model> model, const Entity& entity,
                                                  std::vector<base::Value> columns, std::string storeIdentifier = {},
                                                  std::int64_t primaryKey = 0);

template <class T>
void registerManagedObjectClass(const std::string& entityName) {
  registerManagedObjectClass(entityName, [] { return std::make_shared<T>(); });
}

}  // namespace store
