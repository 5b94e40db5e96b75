#pragma once
// Turns a fetch request into one SQL statement over the entity's table: the predicate's comparisons
// become column tests with bound parameters (to-one steps become joins), the sort descriptors an
// ORDER BY that orders as compareValues does.
#include <optional>
#include <string>
#include <vector>

#include "platform/base/value.h"
#include "platform/store/fetch_request.h"
#include "platform/store/model.h"

namespace store {

struct CompiledFetch {
  std::string sql;
  std::vector<base::Value> parameters;
};

// Selects the row key, the row's entity name and then every column of the table, in column order.
// Raises base::Exception "NSInvalidArgumentException" for a key path or sort key the entity lacks.
CompiledFetch compileFetch(const Entity& entity, const FetchRequest& request, std::size_t limit);
CompiledFetch compileCount(const Entity& entity, const FetchRequest& request);
// The same columns for the one row whose key is the single parameter.
std::string rowSelectSQL(const Entity& root);

// The in-memory order of fetch results: the sort descriptors, then saved rows by row key, then
// unsaved objects in the order they were made; the same order as the compiled ORDER BY.
class ManagedObject;
bool fetchOrderLess(const std::vector<SortDescriptor>& sort, const ManagedObject& a, const ManagedObject& b);
// The same order with the sort values given apart from the objects, one per descriptor: the values a
// list placed the objects by, which an unannounced change may since have replaced.
bool fetchOrderLess(const std::vector<SortDescriptor>& sort, const std::vector<base::Value>& aValues, const ManagedObject& a,
                    const std::vector<base::Value>& bValues, const ManagedObject& b);

}  // namespace store
