/*
 * Builds INSERT, SELECT, UPDATE and DELETE statements for the table of one entity hierarchy and
 * runs them on db_. Each row stores the concrete entity's name beside the hierarchy's columns.
 * That lets readRow map a row back to its entity, and it is why insertRow writes the name first.
 * Statement texts are built on first use and kept in maps, keyed by root entity or, for updates,
 * by hierarchy and column list, then reused by later calls on the same writer.
 */
#include "platform/store/row_writer.h"

#include "platform/store/fetch_sql.h"
#include "platform/store/store.h"

namespace store {

namespace {

// Calls make only on the first request for a root and returns the stored text afterwards; the
// reference stays valid because std::map nodes do not move.
const std::string& cached(std::map<const Entity*, std::string>& texts, const Entity& root,
                          std::string (*make)(const Entity&)) {
  auto it = texts.find(&root);
  if (it == texts.end()) it = texts.emplace(&root, make(root)).first;
  return it->second;
}

std::string insertSQL(const Entity& root) {
  // The entity column comes first, so bind index 1 is the entity name and the hierarchy's columns
  // start at index 2.
  std::string columns = kEntityColumn, marks = "?";
  for (const Column& c : root.hierarchy().columns) {
    columns += ", " + sql::quoted(c.name);
    marks += ", ?";
  }
  return "INSERT INTO " + sql::quoted(root.name()) + " (" + columns + ") VALUES (" + marks + ")";
}

std::string deleteSQL(const Entity& root) {
  return "DELETE FROM " + sql::quoted(root.name()) + " WHERE " + kPrimaryKeyColumn + " = ?";
}

}  // namespace

const std::string& RowWriter::selectText(const Entity& root) { return cached(selects_, root, rowSelectSQL); }

const std::string& RowWriter::updateText(const Hierarchy& hierarchy, const std::vector<int>& columns) {
  // Keyed by the exact list of column indices, so each distinct column set gets its own text, and
  // {2, 5} and {5, 2} are separate entries.
  auto key = std::make_pair(&hierarchy, columns);
  auto it = updates_.find(key);
  if (it == updates_.end()) {
    std::string assignments;
    for (int c : columns) assignments += (assignments.empty() ? "" : ", ") + sql::quoted(hierarchy.columns[c].name) + " = ?";
    it = updates_.emplace(key, "UPDATE " + sql::quoted(hierarchy.root->name()) + " SET " + assignments + " WHERE " +
                                   kPrimaryKeyColumn + " = ?").first;
  }
  return it->second;
}

std::optional<Row> RowWriter::readRow(const Entity& root, std::int64_t primaryKey) {
  sql::Statement s = db_.prepare(selectText(root));
  if (!s) return std::nullopt;
  s.bindAll(primaryKey);
  if (s.step() != SQLITE_ROW) return std::nullopt;
  Row row;
  row.primaryKey = primaryKey;
  // Index 1 holds the stored entity name. A name the model does not know, or an entity from
  // another hierarchy, makes the row unreadable.
  row.entity = model_->entity(s.text(1));
  if (!row.entity || row.entity->root() != &root) return std::nullopt;
  const std::size_t count = root.hierarchy().columns.size();
  row.columns.reserve(count);
  for (std::size_t i = 0; i < count; ++i) row.columns.push_back(s.value(static_cast<int>(i) + 2));
  return row;
}

std::optional<std::int64_t> RowWriter::insertRow(const Entity& entity, const std::vector<base::Value>& columns) {
  const Hierarchy& h = entity.hierarchy();
  sql::Statement s = db_.prepare(cached(inserts_, *h.root, insertSQL));
  if (!s) return std::nullopt;
  s.bind(1, entity.name());
  // Columns missing from the vector are bound as null, and extra values beyond the hierarchy's
  // columns are ignored.
  for (std::size_t i = 0; i < h.columns.size(); ++i) s.bind(static_cast<int>(i) + 2, i < columns.size() ? columns[i] : base::Value());
  if (!db_.finished(s.step())) return std::nullopt;
  return db_.lastInsertRowID();
}

bool RowWriter::updateRow(const Entity& entity, std::int64_t primaryKey, const std::vector<int>& columns,
                          const std::vector<base::Value>& values) {
  // An empty column list writes nothing and counts as success, so no UPDATE with an empty SET is
  // ever built.
  if (columns.empty()) return true;
  sql::Statement s = db_.prepare(updateText(entity.hierarchy(), columns));
  if (!s) return false;
  int i = 1;
  // values must line up one to one with columns, and the primary key is bound after them for the
  // WHERE clause.
  for (const base::Value& v : values) s.bind(i++, v);
  s.bind(i, base::Value(primaryKey));
  return db_.finished(s.step());
}

bool RowWriter::deleteRow(const Entity& root, std::int64_t primaryKey) {
  return db_.run(cached(deletes_, root, deleteSQL), primaryKey);
}

}  // namespace store
