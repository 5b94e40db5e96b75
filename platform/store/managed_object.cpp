/*
 * Implements the record object, whose attributes and to-one relationships live in values_ at the
 * column index that the entity's hierarchy table assigns. Every write goes through writeColumn or
 * setToOne, which mark changed_ (for objects not inserted) and notify the owning context. Keys are
 * resolved through the Entity after a thread check that detached objects skip, and unknown names
 * raise NSUnknownKeyException. To-one targets that have no row yet wait in unsavedTargets_, while
 * to-many reads fetch the destination records whose inverse points back. makeManagedObject picks
 * the registered class and sizes the column vectors, and makeDetachedObject fills such an object
 * with a row outside any context.
 */
#include "platform/store/managed_object.h"


#include "platform/base/error.h"
#include "platform/base/mutex.h"
#include "platform/dispatch/run_loop.h"
#include "platform/store/context.h"
#include "platform/store/model.h"

namespace store {

namespace {

// Marked noreturn so callers such as valueForKey and relationshipNamed can end on it without
// returning a value.
[[noreturn]] void unknownKey(const Entity& entity, const std::string& key) {
  throw base::Exception("NSUnknownKeyException",
                        "the entity " + entity.name() + " is not key value coding-compliant for the key \"" + key + "\"");
}

// The value in the attribute's own kind; raises for a value of another kind.
base::Value coerced(const Attribute& attribute, base::Value v) {
  // Null passes for every type, so setting null clears an attribute of any kind.
  if (v.isNull()) return v;
  switch (attribute.type) {
    case AttributeType::String:
      if (v.isString()) return v;
      break;
    case AttributeType::Integer16:
      // The narrowing casts wrap instead of raising, so 40000 written to an Integer16 attribute is
      // stored as -25536.
      if (v.isNumber()) return base::Value(static_cast<long long>(static_cast<std::int16_t>(*v.integer())));
      break;
    case AttributeType::Integer32:
      if (v.isNumber()) return base::Value(static_cast<long long>(static_cast<std::int32_t>(*v.integer())));
      break;
    case AttributeType::Integer64:
      if (v.isNumber()) return base::Value(static_cast<long long>(*v.integer()));
      break;
    case AttributeType::Real:
    case AttributeType::Date:
      // A date is kept exactly like a real: seconds since 1970 as a double.
      if (v.isNumber()) return base::Value(*v.real());
      break;
    case AttributeType::Boolean:
      if (v.isNumber()) return base::Value(*v.boolean());
      break;
    case AttributeType::Binary:
    case AttributeType::Transformable:
      if (v.isData()) return v;
      break;
  }
  // Reached through a break whenever a non-null value has the wrong kind, for example a string
  // written to an Integer32 attribute.
  throw base::Exception("NSInvalidArgumentException",
                        "Unacceptable type of value for attribute: property = \"" + attribute.name + "\"");
}

// Which class to make for each entity, registered from any thread.
struct ClassRegistry {
  base::Mutex mutex;
  // Keyed by entity name; registering the same name again replaces the earlier factory.
  std::map<std::string, ManagedObjectFactory> factories GUARDED_BY(mutex);
};

ClassRegistry& classRegistry() {
  // A function-local static is initialized once even when the first calls come from several
  // threads.
  static ClassRegistry registry;
  return registry;
}

}  // namespace

ObjectID ManagedObject::objectID() const {
  // A saved object is identified by its primary key, and the temporary key is used only while
  // primaryKey_ is 0, so an ID never carries both.
  return ObjectID{entity_, storeIdentifier_, primaryKey_, primaryKey_ ? 0 : temporaryKey_};
}

std::vector<std::string> ManagedObject::changedKeys() const {
  std::vector<std::string> keys;
  const auto& columns = entity_->hierarchy().columns;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    // An inserted object has no saved state, so each column that holds a value or waits on an
    // unsaved to-one target counts as changed; otherwise the changed_ flag set by writes decides.
    bool changed = inserted_ ? (!values_[i].isNull() || unsavedTargets_.count(static_cast<int>(i))) : changed_[i];
    if (changed) keys.push_back(columns[i].name);
  }
  return keys;
}

void ManagedObject::checkThread() const {
  // A detached view belongs to whoever made it; a record of a context to the main thread.
  if (!detached_) dispatch::checkMainThread("a record of the store's main context");
}

int ManagedObject::attributeColumn(const std::string& key) const {
  checkThread();
  const Attribute* attribute = entity_->attribute(key);
  if (!attribute) unknownKey(*entity_, key);
  return attribute->column;
}

const Relationship& ManagedObject::relationshipNamed(const std::string& key, bool toMany) const {
  checkThread();
  const Relationship* relationship = entity_->relationship(key);
  // A key that names a relationship of the other cardinality is treated as unknown, so
  // objectForKey on a to-many name raises.
  if (!relationship || relationship->toMany != toMany) unknownKey(*entity_, key);
  return *relationship;
}

const DerivedKeys::Getter* DerivedKeys::find(const std::string& key) const {
  auto it = getters_.find(key);
  return it == getters_.end() ? nullptr : &it->second;
}

const DerivedKeys& ManagedObject::derivedKeys() const {
  // One shared empty table; subclasses with computed keys override derivedKeys.
  static const DerivedKeys none;
  return none;
}

base::Value ManagedObject::valueForKey(const std::string& key) const {
  // A stored attribute wins over a derived getter of the same name.
  if (entity_->attribute(key)) return primitiveValueForKey(key);
  if (const DerivedKeys::Getter* getter = derivedKeys().find(key)) return (*getter)(*this);
  unknownKey(*entity_, key);
}

const base::Value& ManagedObject::primitiveValueForKey(const std::string& key) const {
  // Returns a reference into values_; its contents change with the next write to that column.
  return values_[attributeColumn(key)];
}

void ManagedObject::setValueForKey(const std::string& key, base::Value value) {
  // Stores first and then runs the hook, so didChangeValueForKey already sees the new value and
  // may set derived attributes through setPrimitiveValueForKey.
  setPrimitiveValueForKey(key, std::move(value));
  didChangeValueForKey(key);
}

void ManagedObject::setPrimitiveValueForKey(const std::string& key, base::Value value) {
  checkThread();
  const Attribute* attribute = entity_->attribute(key);
  if (!attribute) unknownKey(*entity_, key);
  writeColumn(attribute->column, coerced(*attribute, std::move(value)));
}

void ManagedObject::writeColumn(int column, base::Value value, bool force) {
  // An equal value is skipped, so a no-op write neither flags the column nor notifies the context.
  // force makes a write count even when the column stays null.
  if (!force && values_[column] == value) return;
  values_[column] = std::move(value);
  // Inserted objects keep no per-column flags; changedKeys derives theirs from the values.
  if (!inserted_) changed_[column] = true;
  // With no live context, as for detached objects, the write changes only this object.
  if (auto context = context_.lock()) context->objectDidChange(*this);
}

std::optional<std::string> ManagedObject::stringForKey(const std::string& key) const {
  const base::Value& v = primitiveValueForKey(key);
  return v.string() ? std::optional<std::string>(*v.string()) : std::nullopt;
}

// value_or supplies the default when the accessor yields nothing, for instance for a null column.
std::int64_t ManagedObject::integerForKey(const std::string& key) const { return primitiveValueForKey(key).integer().value_or(0); }
double ManagedObject::realForKey(const std::string& key) const { return primitiveValueForKey(key).real().value_or(0); }
bool ManagedObject::boolForKey(const std::string& key) const { return primitiveValueForKey(key).boolean().value_or(false); }

std::optional<Date> ManagedObject::dateForKey(const std::string& key) const {
  std::optional<double> seconds = primitiveValueForKey(key).real();
  if (!seconds) return std::nullopt;
  // Microseconds: a double of seconds since 1970 holds them exactly, not nanoseconds.
  return Date(std::chrono::round<std::chrono::microseconds>(std::chrono::duration<double>(*seconds)));
}

void ManagedObject::setDateForKey(const std::string& key, std::optional<Date> date) {
  // A date is written as a double of seconds since the epoch (1.5 s after it stores 1.5), and no
  // date writes null.
  setValueForKey(key, date ? base::Value(std::chrono::duration<double>(date->time_since_epoch()).count()) : base::Value());
}

std::optional<base::Data> ManagedObject::dataForKey(const std::string& key) const {
  const base::Value& v = primitiveValueForKey(key);
  return v.data() ? std::optional<base::Data>(*v.data()) : std::nullopt;
}

void ManagedObject::setValuesForKeysWithDictionary(const base::Dictionary& values) {
  // Each key goes through setValueForKey in the dictionary's order, so the hook runs once per key,
  // and an unknown key raises partway with earlier keys already set.
  for (const auto& [key, value] : values) setValueForKey(key, value);
}

base::Dictionary ManagedObject::dictionaryWithValuesForKeys(const std::vector<std::string>& keys) const {
  base::Dictionary out;
  // Raises at the first unknown key, and the partial dictionary is lost.
  for (const std::string& key : keys) out[key] = valueForKey(key);
  return out;
}

std::shared_ptr<Context> ManagedObject::requireContext() const {
  auto context = context_.lock();
  // Raises instead of returning null when the context is gone or the object is detached.
  if (!context)
    throw base::Exception("NSInternalInconsistencyException", "the object of " + entity_->name() + " has no context");
  return context;
}

std::shared_ptr<ManagedObject> ManagedObject::objectForKey(const std::string& key) const {
  return toOne(relationshipNamed(key, false).column);
}

std::shared_ptr<ManagedObject> ManagedObject::toOne(int column) const {
  // A pending unsaved target wins, because its column holds null until the target has a row key.
  if (auto it = unsavedTargets_.find(column); it != unsavedTargets_.end()) return it->second;
  std::optional<std::int64_t> key = values_[column].integer();
  if (!key) return nullptr;
  auto context = context_.lock();
  if (!context) return nullptr;
  const Relationship* relationship = nullptr;
  // Finds the relationship that owns the column to learn its destination, and looks the row up
  // under the destination's root, since the whole hierarchy shares one table.
  for (const Relationship* r : entity_->relationships())
    if (r->column == column) relationship = r;
  return relationship ? context->objectForRow(*relationship->destination->root(), *key) : nullptr;
}

void ManagedObject::setObjectForKey(const std::string& key, const std::shared_ptr<ManagedObject>& object) {
  setToOne(relationshipNamed(key, false), object);
  didChangeValueForKey(key);
}

void ManagedObject::setToOne(const Relationship& relationship, const std::shared_ptr<ManagedObject>& object) {
  if (object) {
    // Both checks run before any state changes, so a rejected object leaves the relationship as it
    // was.
    if (object->context_.lock() != context_.lock())
      throw base::Exception("NSInvalidArgumentException",
                            "Illegal attempt to establish a relationship '" + relationship.name + "' between objects in different contexts");
    // isKindOf accepts the destination entity or any of its sub-entities.
    if (!object->entity_->isKindOf(relationship.destination))
      throw base::Exception("NSInvalidArgumentException",
                            "Unacceptable type of value for to-one relationship: property = \"" + relationship.name + "\"");
  }
  const int column = relationship.column;
  // A target with primaryKey_ 0 has no row to point at, so it is held in unsavedTargets_ while the
  // column is nulled and flagged as changed.
  if (object && object->primaryKey_ == 0) {
    // Setting the same unsaved target again is a no-op, with no flag and no notification.
    if (unsavedTargets_.count(column) && unsavedTargets_[column] == object) return;
    unsavedTargets_[column] = object;
    values_[column] = base::Value();
    if (!inserted_) changed_[column] = true;
    if (auto context = context_.lock()) context->objectDidChange(*this);
    return;
  }
  bool hadUnsaved = unsavedTargets_.erase(column) > 0;
  // force is set when a pending target was dropped, so replacing an unsaved target with nullptr
  // still records a change although the column was already null.
  writeColumn(column, object ? base::Value(static_cast<long long>(object->primaryKey_)) : base::Value(), hadUnsaved);
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObject::objectsForKey(const std::string& key) const {
  const Relationship& relationship = relationshipNamed(key, true);
  auto context = context_.lock();
  if (!context) return {};
  FetchRequest request = FetchRequest::fetchRequestWithEntityName(relationship.destination->name());
  // The to-many side stores nothing; its members are the destination records whose inverse to-one
  // equals this object. The cast is needed because shared_from_this in a const method yields a
  // pointer to const.
  request.predicate = Predicate::predicateWithFormat(
      "%K = %@", {relationship.inverse->name, std::const_pointer_cast<ManagedObject>(shared_from_this())});
  return context->executeFetchRequest(request);
}

void ManagedObject::addObjectForKey(const std::string& key, const std::shared_ptr<ManagedObject>& object) {
  const Relationship& relationship = relationshipNamed(key, true);
  // Adding sets the other object's inverse to-one, which also takes it out of any former owner's
  // set, since membership is read from that column.
  if (object) object->setObjectForKey(relationship.inverse->name, shared_from_this());
}

void ManagedObject::removeObjectForKey(const std::string& key, const std::shared_ptr<ManagedObject>& object) {
  const Relationship& relationship = relationshipNamed(key, true);
  // Clears the inverse only when it still points here, so removing an object that belongs to
  // another record does nothing.
  if (object && object->objectForKey(relationship.inverse->name) == shared_from_this())
    object->setObjectForKey(relationship.inverse->name, nullptr);
}

void registerManagedObjectClass(const std::string& entityName, ManagedObjectFactory factory) {
  ClassRegistry& registry = classRegistry();
  base::MutexLock lock(registry.mutex);
  registry.factories[entityName] = std::move(factory);
}

std::shared_ptr<ManagedObject> makeManagedObject(const Entity& entity) {
  ManagedObjectFactory factory;
  {
    ClassRegistry& registry = classRegistry();
    base::MutexLock lock(registry.mutex);
    // Walks from the entity up through its parents and stops at the first registered name, so a
    // class registered for a parent also serves that parent's sub-entities.
    for (const Entity* e = &entity; e && !factory; e = e->parent()) {
      auto it = registry.factories.find(e->name());
      if (it != registry.factories.end()) factory = it->second;
    }
  }
  // The factory was copied out so that it runs after the lock is released; when none is
  // registered, a plain ManagedObject is made.
  auto object = factory ? factory() : std::make_shared<ManagedObject>();
  object->entity_ = &entity;
  // Both vectors get one slot per column of the whole hierarchy table, so every attribute's column
  // index from any entity of the hierarchy is in range.
  object->values_.resize(entity.hierarchy().columns.size());
  object->changed_.resize(entity.hierarchy().columns.size());
  return object;
}

}  // namespace store

namespace store {

std::shared_ptr<ManagedObject> makeDetachedObject(std::shared_ptr<const Model> model, const Entity& entity,
                                                  std::vector<base::Value> columns, std::string storeIdentifier,
                                                  std::int64_t primaryKey) {
  auto object = makeManagedObject(entity);
  // Holding the model keeps the Entity that entity_ points to alive.
  object->model_ = std::move(model);
  // The row is padded with nulls or cut to the table width before it replaces values_.
  columns.resize(object->values_.size());
  object->values_ = std::move(columns);
  object->storeIdentifier_ = std::move(storeIdentifier);
  object->primaryKey_ = primaryKey;
  // detached_ turns off the main-thread check, and context_ stays empty, so writes notify no one
  // and saved to-one reads return null.
  object->detached_ = true;
  return object;
}

}  // namespace store
