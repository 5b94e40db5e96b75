/*
 * Builds an object model from a JSON description and answers name lookups on its entities.
 * fromJSON works in passes over shared maps: first entities with their own attributes,
 * relationships and indexes, then parent links and the inherited member and family lists, then
 * relationship destinations and inverses, and last one Hierarchy per root entity, whose column
 * indexes are written back into each attribute and to-one relationship. Every error is thrown as a
 * Failure and caught once, yielding a null model and a reason. attributeValueFromJSON converts
 * JSON values back into an attribute's kind.
 */
#include "platform/store/model.h"

#include <algorithm>

#include "platform/base/base64.h"
#include "platform/base/bundle.h"
#include "platform/base/file_helpers.h"

namespace store {

bool isIdentifier(std::string_view name) {
  // Empty names and those starting with a digit, such as "2x", fail, and any character outside
  // ASCII letters, digits and underscore fails, so "a-b" is rejected.
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

int Hierarchy::columnIndex(const std::string& name) const {
  // Linear search that returns -1 when absent; fromJSON relies on -1 to decide whether to append a
  // new column.
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name == name) return static_cast<int>(i);
  return -1;
}

bool Entity::isKindOf(const Entity* other) const {
  // Walks up the parent chain starting with this entity, so an entity is a kind of itself.
  for (const Entity* e = this; e; e = e->parent_)
    if (e == other) return true;
  return false;
}

const Attribute* Entity::attribute(const std::string& name) const {
  // allAttributes_ is ordered root first, so when a name is redeclared further down, the
  // ancestor's attribute is the one found.
  for (const Attribute* a : allAttributes_)
    if (a->name == name) return a;
  return nullptr;
}

const Relationship* Entity::relationship(const std::string& name) const {
  for (const Relationship* r : allRelationships_)
    if (r->name == name) return r;
  return nullptr;
}

const Entity* Model::entity(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

namespace {

std::optional<AttributeType> attributeType(const std::string& s) {
  static const std::map<std::string, AttributeType> types = {
      {"string", AttributeType::String},   {"int16", AttributeType::Integer16},
      {"int32", AttributeType::Integer32}, {"int64", AttributeType::Integer64},
      {"real", AttributeType::Real},       {"bool", AttributeType::Boolean},
      {"date", AttributeType::Date},       {"binary", AttributeType::Binary},
      {"transformable", AttributeType::Transformable}};
  // An unknown type string yields nullopt, which fromJSON rejects.
  auto it = types.find(s);
  if (it == types.end()) return std::nullopt;
  return it->second;
}

std::string stringAt(const base::Value& v, const char* key) {
  const base::Value* found = v.find(key);
  // A missing or non-string value gives an empty string, which callers treat as absent (parent) or
  // reject (names).
  return found && found->string() ? *found->string() : std::string();
}

bool boolAt(const base::Value& v, const char* key) {
  const base::Value* found = v.find(key);
  // A missing key, or a value for which boolean() yields nothing, reads as false.
  return found && found->boolean().value_or(false);
}

const base::Array& arrayAt(const base::Value& v, const char* key) {
  // A static empty array lets a missing or non-array key be iterated as zero entries through a
  // returned reference.
  static const base::Array empty;
  const base::Value* found = v.find(key);
  return found && found->array() ? *found->array() : empty;
}

// Internal column names of every table start with "Z_"; the model may not use them.
bool usableName(const std::string& name) { return isIdentifier(name) && name.rfind("Z_", 0) != 0; }

struct Failure {
  std::string reason;
};

}  // namespace

std::shared_ptr<Model> Model::fromJSON(std::string_view text, std::string* error) {
  auto model = std::shared_ptr<Model>(new Model);
  try {
    std::optional<base::Value> json = base::Value::fromJSON(text);
    if (!json || !json->isDictionary()) throw Failure{"not a JSON object"};
    model->name_ = stringAt(*json, "name");
    // Stays 1 when the key is missing or integer() yields nothing.
    if (const base::Value* v = json->find("version")) model->version_ = v->integer().value_or(1);

    // Pass 1: entities and their own attributes.
    std::map<Entity*, std::string> parents;
    // Destination and inverse are kept as names and resolved in pass 3, after every entity is
    // known.
    std::map<Relationship*, std::pair<std::string, std::string>> targets;  // destination, inverse
    for (const base::Value& e : arrayAt(*json, "entities")) {
      auto entity = std::make_unique<Entity>();
      entity->name_ = stringAt(e, "name");
      if (!usableName(entity->name_)) throw Failure{"bad entity name \"" + entity->name_ + "\""};
      // Works because byName_ is filled at the end of each iteration below.
      if (model->byName_.count(entity->name_)) throw Failure{"entity " + entity->name_ + " declared twice"};
      entity->abstract_ = boolAt(e, "abstract");
      // Parents are kept by name and resolved in pass 2, after all entities exist.
      if (std::string parent = stringAt(e, "parent"); !parent.empty()) parents[entity.get()] = parent;
      for (const base::Value& a : arrayAt(e, "attributes")) {
        auto attribute = std::make_unique<Attribute>();
        attribute->name = stringAt(a, "name");
        std::optional<AttributeType> type = attributeType(stringAt(a, "type"));
        if (!usableName(attribute->name) || !type) throw Failure{"bad attribute in " + entity->name_};
        attribute->type = *type;
        if (const base::Value* d = a.find("default")) attribute->defaultValue = *d;
        // An empty or missing role leaves the default Exchanged.
        if (std::string role = stringAt(a, "sync"); role == "derived") attribute->sync = SyncRole::Derived;
        else if (role == "machineKey") attribute->sync = SyncRole::MachineKey;
        else if (role == "distinct") attribute->sync = SyncRole::Distinct;
        else if (!role.empty()) throw Failure{"unknown sync role " + role};
        entity->ownAttributes_.push_back(std::move(attribute));
      }
      for (const base::Value& r : arrayAt(e, "relationships")) {
        auto relationship = std::make_unique<Relationship>();
        relationship->name = stringAt(r, "name");
        if (!usableName(relationship->name)) throw Failure{"bad relationship in " + entity->name_};
        relationship->toMany = boolAt(r, "toMany");
        std::string rule = stringAt(r, "deleteRule");
        // A missing rule means nullify.
        if (rule == "cascade") relationship->deleteRule = DeleteRule::Cascade;
        else if (rule.empty() || rule == "nullify") relationship->deleteRule = DeleteRule::Nullify;
        else throw Failure{"unknown delete rule " + rule};
        targets[relationship.get()] = {stringAt(r, "destination"), stringAt(r, "inverse")};
        entity->ownRelationships_.push_back(std::move(relationship));
      }
      for (const base::Value& index : arrayAt(e, "indexes")) {
        std::vector<std::string> keys;
        // Non-string keys are dropped, and an entry that is not an array or has no string keys is
        // rejected as empty.
        if (index.array())
          for (const base::Value& key : *index.array())
            if (key.string()) keys.push_back(*key.string());
        if (keys.empty()) throw Failure{"empty index in " + entity->name_};
        entity->ownIndexes_.push_back(keys);
      }
      model->byName_[entity->name_] = entity.get();
      model->entities_.push_back(std::move(entity));
    }

    // Pass 2: parents (declared before their children), then inherited members.
    for (auto& entity : model->entities_) {
      if (!parents.count(entity.get())) continue;
      Entity* parent = model->byName_.count(parents[entity.get()]) ? model->byName_[parents[entity.get()]] : nullptr;
      // An unknown parent name or an entity naming itself raises here; longer cycles are caught in
      // the next loop.
      if (!parent || parent == entity.get()) throw Failure{"unknown parent of " + entity->name_};
      entity->parent_ = parent;
    }
    for (auto& entity : model->entities_) {
      std::vector<const Entity*> chain;
      for (const Entity* e = entity.get(); e; e = e->parent_) {
        // Detects a loop: with A's parent B and B's parent A, the chain from A is [A, B] and A
        // appears again.
        if (std::find(chain.begin(), chain.end(), e) != chain.end()) throw Failure{"parent cycle at " + e->name_};
        chain.push_back(e);
      }
      // Walks the chain in reverse so the root's members come first and the entity's own come
      // last.
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (auto& a : (*it)->ownAttributes_) entity->allAttributes_.push_back(a.get());
        for (auto& r : (*it)->ownRelationships_) entity->allRelationships_.push_back(r.get());
      }
      // The entity is added to its own family and to every ancestor's, so a root's family holds
      // its whole hierarchy.
      for (const Entity* e : chain) const_cast<Entity*>(e)->family_.push_back(entity.get());
    }
    for (auto& entity : model->entities_) {  // selfAndSubentities starts with the entity itself
      auto& family = entity->family_;
      // Moves the entity itself to the front and keeps the rest in model order: if C1 is declared
      // before root R and C2 after it, R's family [C1, R, C2] becomes [R, C1, C2].
      std::stable_partition(family.begin(), family.end(), [&](const Entity* e) { return e == entity.get(); });
    }

    // Pass 3: relationship destinations and inverses.
    for (auto& [relationship, target] : targets) {
      auto dest = model->byName_.find(target.first);
      if (dest == model->byName_.end()) throw Failure{"unknown destination of " + relationship->name};
      relationship->destination = dest->second;
      // The inverse is looked up on the destination including inherited relationships.
      relationship->inverse = dest->second->relationship(target.second);
      if (!relationship->inverse) throw Failure{"relationship " + relationship->name + " has no inverse"};
    }
    // Runs only after every inverse is resolved; one-to-one and many-to-many pairs are rejected.
    for (auto& [relationship, target] : targets)
      if (relationship->toMany == relationship->inverse->toMany)
        throw Failure{"relationship " + relationship->name + " must pair to-one with to-many"};

    // Pass 4: one table per hierarchy; a name shared by siblings must mean the same column.
    for (auto& entity : model->entities_) {
      // Only roots build a table, and each sub-entity gets the root's through family_.
      if (entity->parent_) continue;
      auto hierarchy = std::make_unique<Hierarchy>();
      hierarchy->root = entity.get();
      for (const Entity* member : entity->family_) {
        const_cast<Entity*>(member)->hierarchy_ = hierarchy.get();
        auto addColumn = [&](const Column& column) {
          // A name already present reuses its column when kind and type agree, so two sibling
          // sub-entities may declare the same attribute and share one column.
          int existing = hierarchy->columnIndex(column.name);
          if (existing < 0) {
            hierarchy->columns.push_back(column);
            return static_cast<int>(hierarchy->columns.size() - 1);
          }
          const Column& c = hierarchy->columns[existing];
          if (c.isToOne != column.isToOne || c.type != column.type)
            throw Failure{"column " + column.name + " of " + entity->name_ + " declared twice differently"};
          return existing;
        };
        for (auto& a : member->ownAttributes_) a->column = addColumn({a->name, false, a->type});
        for (auto& r : member->ownRelationships_)
          if (!r->toMany) r->column = addColumn({r->name, true, AttributeType::Integer64});
      }
      for (const Entity* member : entity->family_)
        for (const auto& keys : member->ownIndexes_) {
          std::vector<int> columns;
          for (const std::string& key : keys) {
            // Index keys are resolved against the whole table, so an index may name a column from
            // any entity of the hierarchy; a to-many name is not a column and fails.
            int c = hierarchy->columnIndex(key);
            if (c < 0) throw Failure{"index on unknown key " + key};
            columns.push_back(c);
          }
          hierarchy->indexes.push_back(columns);
        }
      model->hierarchies_.push_back(std::move(hierarchy));
    }
  } catch (const Failure& failure) {
    // error is optional; with null, the reason is simply dropped.
    if (error) *error = failure.reason;
    return nullptr;
  }
  return model;
}

base::Value attributeValueFromJSON(const Attribute& attribute, const base::Value& json) {
  if (json.isNull()) return {};
  switch (attribute.type) {
    case AttributeType::String: return json.isString() ? json : base::Value();
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    // All three integer kinds read as a 64-bit integer, with no narrowing to 16 or 32 bits.
    case AttributeType::Integer64: return json.isNumber() ? base::Value(static_cast<long long>(*json.integer())) : base::Value();
    case AttributeType::Real:
    // real() also reads a whole real that was written as an integer, so 2 in the JSON becomes 2.0.
    case AttributeType::Date: return json.isNumber() ? base::Value(*json.real()) : base::Value();
    case AttributeType::Boolean: return json.isNumber() ? base::Value(*json.boolean()) : base::Value();
    case AttributeType::Binary:
    case AttributeType::Transformable: {
      // Bytes arrive as base64 text; a non-string or undecodable text yields null.
      if (!json.string()) return {};
      std::optional<base::Data> bytes = base::base64Decode(*json.string());
      return bytes ? base::Value(std::move(*bytes)) : base::Value();
    }
  }
  // Reached only for a value outside the listed enumerators.
  return {};
}

std::shared_ptr<Model> Model::modelNamed(const std::string& name) {
  if (name.empty()) return nullptr;
  // Looks for the resource with the extension "model.json" under the given name; a missing
  // resource gives null.
  std::optional<std::filesystem::path> path = base::Bundle::mainBundle().pathForResource(name, "model.json");
  if (!path) return nullptr;
  // Reading is capped at kSmallFileLimit, and a read failure or a malformed model returns null
  // with the parse reason discarded.
  std::optional<std::string> text = base::files::readWholeTextFile(*path, base::files::kSmallFileLimit);
  return text ? fromJSON(*text) : nullptr;
}

}  // namespace store
