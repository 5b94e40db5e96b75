#pragma once
// The object model of a store: entities (with sub-entities), attributes, relationships and indexes,
// read from a JSON resource. Every entity hierarchy is kept in one table whose columns are the union
// of the hierarchy's attributes and to-one relationships.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/value.h"

namespace store {

enum class AttributeType { String, Integer16, Integer32, Integer64, Real, Boolean, Date, Binary, Transformable };
enum class DeleteRule { Nullify, Cascade };

class Entity;

// One column of a hierarchy's table: an attribute, or the row key of a to-one relationship's destination.
struct Column {
  std::string name;
  bool isToOne = false;
  AttributeType type = AttributeType::Integer64;  // the attribute's type; Integer64 for a to-one
};

// How sync treats an attribute ("sync" in the model description): exchanged as it stands; derived
// from other attributes by the record class (never exchanged, recomputed wherever a change is
// applied); a per-machine key ("machineKey": exchanged, but a value naming something present on this
// machine is never replaced); or an ordinal that sync keeps distinct among the entity's records.
enum class SyncRole { Exchanged, Derived, MachineKey, Distinct };

struct Attribute {
  std::string name;
  AttributeType type = AttributeType::String;
  base::Value defaultValue;  // null when there is none
  SyncRole sync = SyncRole::Exchanged;
  int column = -1;
};

// An attribute's value from its JSON form (Value::toJSON writes bytes as base64 text and may write a
// whole real as an integer); null for a value that cannot be the attribute's.
base::Value attributeValueFromJSON(const Attribute& attribute, const base::Value& json);

struct Relationship {
  std::string name;
  const Entity* destination = nullptr;
  bool toMany = false;
  const Relationship* inverse = nullptr;
  DeleteRule deleteRule = DeleteRule::Nullify;
  int column = -1;  // to-one only
};

// The table shared by a root entity and all of its sub-entities.
struct Hierarchy {
  const Entity* root = nullptr;
  std::vector<Column> columns;
  std::vector<std::vector<int>> indexes;  // column indexes of each declared index

  int columnIndex(const std::string& name) const;
};

class Entity {
 public:
  const std::string& name() const { return name_; }
  const Entity* parent() const { return parent_; }
  const Entity* root() const { return parent_ ? parent_->root() : this; }
  bool isAbstract() const { return abstract_; }
  const Hierarchy& hierarchy() const { return *hierarchy_; }
  // True when this entity is `other` or one of its sub-entities.
  bool isKindOf(const Entity* other) const;
  // This entity and every sub-entity below it, this one first.
  const std::vector<const Entity*>& selfAndSubentities() const { return family_; }
  // The entity's own sub-entities and their sub-entities, in declaration order.
  bool hasSubentities() const { return family_.size() > 1; }

  // Attributes and relationships, inherited ones included; none for an unknown name.
  const Attribute* attribute(const std::string& name) const;
  const Relationship* relationship(const std::string& name) const;
  const std::vector<const Attribute*>& attributes() const { return allAttributes_; }
  const std::vector<const Relationship*>& relationships() const { return allRelationships_; }

 private:
  friend class Model;
  std::string name_;
  const Entity* parent_ = nullptr;
  bool abstract_ = false;
  std::vector<std::unique_ptr<Attribute>> ownAttributes_;
  std::vector<std::unique_ptr<Relationship>> ownRelationships_;
  std::vector<std::vector<std::string>> ownIndexes_;
  std::vector<const Attribute*> allAttributes_;
  std::vector<const Relationship*> allRelationships_;
  std::vector<const Entity*> family_;
  Hierarchy* hierarchy_ = nullptr;
};

class Model {
 public:
  // Parses a model description; none (with a reason in `error`) when it is malformed: unknown types,
  // names that are not identifiers, missing inverses, or two columns of one table that disagree.
  static std::shared_ptr<Model> fromJSON(std::string_view text, std::string* error = nullptr);
  // Reads the resource "<name>.model.json" of the main bundle; none when it is absent or malformed.
  static std::shared_ptr<Model> modelNamed(const std::string& name);

  const std::string& name() const { return name_; }
  std::int64_t version() const { return version_; }
  const Entity* entity(const std::string& name) const;
  const std::vector<std::unique_ptr<Entity>>& entities() const { return entities_; }
  const std::vector<std::unique_ptr<Hierarchy>>& hierarchies() const { return hierarchies_; }

 private:
  std::string name_;
  std::int64_t version_ = 1;
  std::vector<std::unique_ptr<Entity>> entities_;
  std::map<std::string, Entity*> byName_;
  std::vector<std::unique_ptr<Hierarchy>> hierarchies_;
};

// True for a name made of ASCII letters, digits and "_" that does not start with a digit.
bool isIdentifier(std::string_view name);

}  // namespace store
