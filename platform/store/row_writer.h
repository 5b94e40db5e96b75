#pragma once
// Reads and writes single rows of a store's tables: the one way saves of a context and sync touch
// rows, so both write the same columns the same way. One writer per connection; it keeps the
// statement texts it built (the connection keeps what they compile to).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/value.h"
#include "platform/store/model.h"
#include "platform/store/sqlite.h"

namespace store {

struct Row {
  const Entity* entity = nullptr;
  std::int64_t primaryKey = 0;
  std::vector<base::Value> columns;  // in the order of the entity's table
};

class RowWriter {
 public:
  RowWriter(sql::Database& db, std::shared_ptr<const Model> model) : db_(db), model_(std::move(model)) {}

  // The row of the hierarchy with the key; none when there is none, it is of an entity the model
  // lacks, or the read failed.
  std::optional<Row> readRow(const Entity& root, std::int64_t primaryKey);
  // A new row of the entity with the columns (missing ones null); its key, or none on failure.
  std::optional<std::int64_t> insertRow(const Entity& entity, const std::vector<base::Value>& columns);
  // Writes `values` into `columns` of the row (a row that is not there is no failure: see changes()).
  bool updateRow(const Entity& entity, std::int64_t primaryKey, const std::vector<int>& columns,
                 const std::vector<base::Value>& values);
  bool deleteRow(const Entity& root, std::int64_t primaryKey);

 private:
  const std::string& selectText(const Entity& root);
  const std::string& updateText(const Hierarchy& hierarchy, const std::vector<int>& columns);

  sql::Database& db_;
  std::shared_ptr<const Model> model_;
  std::map<const Entity*, std::string> selects_, inserts_, deletes_;
  std::map<std::pair<const Hierarchy*, std::vector<int>>, std::string> updates_;
};

}  // namespace store
