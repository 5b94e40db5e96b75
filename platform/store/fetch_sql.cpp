/*
 * Builds the SQL for fetches and counts from a fetch request, plus the matching in-memory order. A
 * Compiler walks the predicate tree once and collects three things as it writes the text: bound
 * parameters in the order their "?" markers appear, one LEFT JOIN per to-one key-path prefix, and
 * a count of enclosing NOTs that switches comparisons to forms that never yield NULL. Callers must
 * call where() before joins(), because compiling the predicate is what adds the joins.
 * fetchOrderLess reproduces the ORDER BY, including the row-key tie-break, so unsaved objects can
 * be merged with fetched rows.
 */
#include "platform/store/fetch_sql.h"

#include <functional>
#include <map>

#include "platform/base/error.h"
#include "platform/store/managed_object.h"
#include "platform/store/sqlite.h"
#include "platform/store/store.h"

namespace store {

namespace {

// Joins the steps with dots, so {"owner", "name"} reads "owner.name", and names the fetched entity
// even when a later step failed.
[[noreturn]] void badKeyPath(const std::vector<std::string>& path, const Entity& entity) {
  std::string joined;
  for (const std::string& step : path) joined += (joined.empty() ? "" : ".") + step;
  throw base::Exception("NSInvalidArgumentException", "keypath " + joined + " not found in entity " + entity.name());
}

class Compiler {
 public:
  Compiler(const Entity& entity, const FetchRequest& request) : entity_(entity), request_(request) {}

  // Entity test: only this entity when subentities are excluded, an IN list for a subentity or an
  // abstract root, and none for a concrete root fetched with its subentities.
  std::string where() {
    std::string clause;
    const Entity& root = *entity_.root();
    if (!request_.includesSubentities) {
      // For an entity "Car" this gives t.<entity column> = 'Car'.
      clause = std::string("t.") + kEntityColumn + " = '" + entity_.name() + "'";
    } else if (&root != &entity_ || root.isAbstract()) {
      std::string names;
      for (const Entity* e : entity_.selfAndSubentities())
        names += (names.empty() ? "'" : ", '") + e->name() + "'";  // entity names are identifiers
      clause = std::string("t.") + kEntityColumn + " IN (" + names + ")";
    }
    // Compiling the predicate also adds joins and parameters, which the callers read afterwards.
    if (request_.predicate) {
      std::string condition = compile(request_.predicate->root());
      clause = clause.empty() ? condition : clause + " AND " + condition;
    }
    // An empty clause adds nothing, so no WHERE appears.
    return clause.empty() ? "" : " WHERE " + clause;
  }

  // Sort keys must be attributes of the fetched entity itself; key paths are rejected. A final
  // row-key ASC makes ties come out the same as fetchOrderLess for saved rows. With no descriptors
  // there is no ORDER BY at all.
  std::string orderBy() {
    if (request_.sortDescriptors.empty()) return "";
    std::string order;
    for (const SortDescriptor& sort : request_.sortDescriptors) {
      const Attribute* attribute = entity_.attribute(sort.key);
      if (!attribute) badKeyPath({sort.key}, entity_);
      order += (order.empty() ? " ORDER BY t." : ", t.") + sql::quoted(sort.key);
      if (sort.comparison == SortDescriptor::Comparison::LocalizedStandard) order += std::string(" COLLATE ") + kLocalizedCollation;
      order += sort.ascending ? " ASC" : " DESC";
    }
    return order + ", t." + kPrimaryKeyColumn + " ASC";
  }

  std::string joins() const { return joins_; }
  // Moves the parameters out, so call it once, after where().
  std::vector<base::Value> takeParameters() { return std::move(parameters_); }

 private:
  std::string compile(const PredicateNode& node) {
    switch (node.kind) {
      case PredicateNode::Kind::True: return "1";
      case PredicateNode::Kind::False: return "0";
      // negations_ counts enclosing NOTs, so NOT(NOT x) still compiles x in the NULL-free forms.
      case PredicateNode::Kind::Not: {
        ++negations_;
        std::string inner = compile(node.children[0]);
        --negations_;
        return "(NOT " + inner + ")";
      }
      case PredicateNode::Kind::And:
      case PredicateNode::Kind::Or: {
        // One after the other: the parameters are bound in the order the text is written.
        std::string left = compile(node.children[0]);
        std::string right = compile(node.children[1]);
        return "(" + left + (node.kind == PredicateNode::Kind::And ? " AND " : " OR ") + right + ")";
      }
      case PredicateNode::Kind::Comparison: return comparison(node);
    }
    // Reached only for a kind the switch does not list; it matches no row.
    return "0";
  }

  // Under a NOT every comparison answers 0 or 1, never NULL, so that NOT and the in-memory evaluation
  // agree. Elsewhere NULL and 0 both leave the row out, and the plain forms let SQLite use indexes and
  // turn the joins of to-one steps into inner joins.
  std::string comparison(const PredicateNode& node) {
    const Predicate& predicate = *request_.predicate;
    // Every step but the last must be a to-one relationship. "owner.address.city" joins owner as
    // j1 and owner.address as j2, then tests j2."city".
    std::vector<std::string> path = predicate.keyPath(node);
    const Entity* entity = &entity_;
    std::string alias = "t", prefix;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      const Relationship* r = entity->relationship(path[i]);
      if (!r || r->toMany) badKeyPath(path, entity_);
      prefix += path[i] + ".";
      alias = join(prefix, alias, *r);
      entity = r->destination;
    }
    const PredicateArgument& operand = predicate.operand(node);
    const std::string& last = path.back();
    std::string column;
    bool isRelationship = false;
    // The last step may also be a to-one relationship; its column holds the destination's row key.
    if (const Attribute* a = entity->attribute(last)) {
      column = alias + "." + sql::quoted(a->name);
    } else if (const Relationship* r = entity->relationship(last); r && !r->toMany) {
      column = alias + "." + sql::quoted(r->name);
      isRelationship = true;
    } else {
      badKeyPath(path, entity_);
    }

    base::Value value = operand.value;
    // A record operand is valid only against a relationship column and is compared by its row key.
    if (operand.object) {
      if (!isRelationship) throw base::Exception("NSInvalidArgumentException", "a record compared with attribute " + last);
      if (operand.object->isInserted() || operand.object->objectID().isTemporaryID())
        return node.op == ComparisonOperator::NotEqual ? "1" : "0";  // no saved row points at an unsaved record
      value = base::Value(static_cast<long long>(operand.object->objectID().primaryKey));
    }
    // A null operand binds no parameter, which keeps parameters and markers aligned. Equality
    // becomes IS NULL, and an ordering against null matches nothing.
    if (value.isNull()) {
      if (node.op == ComparisonOperator::Equal) return column + " IS NULL";
      if (node.op == ComparisonOperator::NotEqual) return column + " IS NOT NULL";
      return "0";
    }
    parameters_.push_back(value);
    // The table is indexed by the operator's enum value, with NotEqual's slot left empty. NotEqual
    // always uses IS NOT, because "col != ?" would drop rows whose column is NULL.
    if (negations_ == 0 && node.op != ComparisonOperator::NotEqual) {
      static const char* operators[] = {" = ?", "", " < ?", " <= ?", " > ?", " >= ?"};
      return column + operators[static_cast<int>(node.op)];
    }
    // Under a NOT, for a NULL column and "age < 5": the plain form gives NULL and NOT NULL drops
    // the row, while coalesce gives 0 and NOT 0 keeps it.
    switch (node.op) {
      case ComparisonOperator::Equal: return column + " IS ?";
      case ComparisonOperator::NotEqual: return column + " IS NOT ?";
      case ComparisonOperator::Less: return "coalesce(" + column + " < ?, 0)";
      case ComparisonOperator::LessOrEqual: return "coalesce(" + column + " <= ?, 0)";
      case ComparisonOperator::Greater: return "coalesce(" + column + " > ?, 0)";
      case ComparisonOperator::GreaterOrEqual: return "coalesce(" + column + " >= ?, 0)";
    }
    return "0";
  }

  // Aliases are keyed by the whole prefix, so "a.b" and "c.b" get separate joins while a repeated
  // "a." reuses j1. LEFT JOIN keeps rows whose relationship is null, so IS NULL tests still see
  // them.
  std::string join(const std::string& prefix, const std::string& from, const Relationship& r) {
    auto it = aliases_.find(prefix);
    if (it != aliases_.end()) return it->second;
    std::string alias = "j" + std::to_string(aliases_.size() + 1);
    joins_ += " LEFT JOIN " + sql::quoted(r.destination->root()->name()) + " AS " + alias + " ON " + alias + "." +
              kPrimaryKeyColumn + " = " + from + "." + sql::quoted(r.name);
    aliases_[prefix] = alias;
    return alias;
  }

  const Entity& entity_;
  const FetchRequest& request_;
  std::map<std::string, std::string> aliases_;
  std::string joins_;
  std::vector<base::Value> parameters_;
  int negations_ = 0;
};

// Uses the hierarchy's columns, so rows of any subentity read completely.
std::string columnList(const Entity& entity) {
  std::string list = std::string("t.") + kPrimaryKeyColumn + ", t." + kEntityColumn;
  for (const Column& column : entity.hierarchy().columns) list += ", t." + sql::quoted(column.name);
  return list;
}

}  // namespace

// The limit comes from the caller rather than request.fetchLimit; 0 adds no LIMIT.
CompiledFetch compileFetch(const Entity& entity, const FetchRequest& request, std::size_t limit) {
  Compiler compiler(entity, request);
  std::string where = compiler.where();
  std::string order = compiler.orderBy();
  CompiledFetch fetch;
  fetch.sql = "SELECT " + columnList(entity) + " FROM " + sql::quoted(entity.root()->name()) + " AS t" + compiler.joins() +
              where + order;
  if (limit) fetch.sql += " LIMIT " + std::to_string(limit);
  fetch.parameters = compiler.takeParameters();
  return fetch;
}

// Has no entity test; any row of the hierarchy with that key is returned.
std::string rowSelectSQL(const Entity& root) {
  return "SELECT " + columnList(root) + " FROM " + sql::quoted(root.name()) + " AS t WHERE t." + kPrimaryKeyColumn + " = ?";
}

CompiledFetch compileCount(const Entity& entity, const FetchRequest& request) {
  Compiler compiler(entity, request);
  std::string where = compiler.where();
  CompiledFetch fetch;
  fetch.sql = "SELECT COUNT(*) FROM " + sql::quoted(entity.root()->name()) + " AS t" + compiler.joins() + where;
  // The fetch limit caps the count: limit 10 over 25 matching rows answers 10.
  if (request.fetchLimit) fetch.sql = "SELECT min(" + std::to_string(request.fetchLimit) + ", (" + fetch.sql + "))";
  fetch.parameters = compiler.takeParameters();
  return fetch;
}

namespace {

// The fetch order with each object's sort values read through `valueOf(side, descriptor index)`.
template <class ValueOf>
bool orderLess(const std::vector<SortDescriptor>& sort, const ValueOf& valueOf, const ManagedObject& a, const ManagedObject& b) {
  // The first descriptor whose values differ decides, and descending flips it.
  for (std::size_t i = 0; i < sort.size(); ++i) {
    int order = compareValues(valueOf(0, i), valueOf(1, i), sort[i].comparison);
    if (order != 0) return sort[i].ascending ? order < 0 : order > 0;
  }
  ObjectID ia = a.objectID(), ib = b.objectID();
  // Ties: saved objects come before unsaved ones; saved objects order by row key, unsaved ones by
  // temporary key.
  if (ia.isTemporaryID() != ib.isTemporaryID()) return !ia.isTemporaryID();
  return ia.isTemporaryID() ? ia.temporaryKey < ib.temporaryKey : ia.primaryKey < ib.primaryKey;
}

}  // namespace

bool fetchOrderLess(const std::vector<SortDescriptor>& sort, const ManagedObject& a, const ManagedObject& b) {
  // Reads the objects' current values.
  return orderLess(sort, [&](int side, std::size_t i) -> const base::Value& { return (side ? b : a).primitiveValueForKey(sort[i].key); }, a, b);
}

bool fetchOrderLess(const std::vector<SortDescriptor>& sort, const std::vector<base::Value>& aValues, const ManagedObject& a,
                    const std::vector<base::Value>& bValues, const ManagedObject& b) {
  // Reads values recorded apart from the objects, in descriptor order.
  return orderLess(sort, [&](int side, std::size_t i) -> const base::Value& { return (side ? bValues : aValues)[i]; }, a, b);
}

}  // namespace store
