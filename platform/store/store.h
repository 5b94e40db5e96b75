#pragma once
// One SQLite file holding the records of a model: a table per entity hierarchy, the store's metadata
// (its UUID, model name and schema version) and the change journal. Opening brings an older file up to
// the model by adding what is missing (tables, columns, indexes); nothing is ever dropped or changed.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/error.h"
#include "platform/store/model.h"
#include "platform/store/object_id.h"
#include "platform/store/row_writer.h"
#include "platform/store/sqlite.h"

namespace store {

inline constexpr const char* kStoreErrorDomain = "TomeletStoreErrorDomain";

class Store {
 public:
  // Opens or creates the store file; none (and an error) when it cannot be opened or migrated.
  static std::shared_ptr<Store> open(std::shared_ptr<const Model> model, const std::filesystem::path& path,
                                     base::Error* error = nullptr);
  // The same for a store file that replaced another (a restored copy): it is given a fresh UUID, so
  // no object ID handed out before the replacement resolves to one of its records, even where a row
  // key was handed out again.
  static std::shared_ptr<Store> openWithFreshIdentifier(std::shared_ptr<const Model> model,
                                                        const std::filesystem::path& path, base::Error* error = nullptr);

  const Model& model() const { return *model_; }
  std::shared_ptr<const Model> sharedModel() const { return model_; }
  const std::filesystem::path& path() const { return path_; }
  // The store's UUID, made when the file was created or replaced another.
  const std::string& identifier() const { return identifier_; }
  // The schema version the file was written with before this opening (0 for a new file).
  std::int64_t previousSchemaVersion() const { return previousVersion_; }

  // The ID named by a URI representation, when it belongs to this store and names a known entity.
  std::optional<ObjectID> managedObjectIDForURIRepresentation(const base::URL& uri) const;

  sql::Database& database() { return *db_; }
  RowWriter& rows() { return *rows_; }
  // Closes the file (before its files are replaced); every later fetch or save fails with an error.
  void close() { db_->close(); }
  base::Error lastError(std::int64_t code = 1) const;

 private:
  Store() = default;
  static std::shared_ptr<Store> open(std::shared_ptr<const Model> model, const std::filesystem::path& path,
                                     bool freshIdentifier, base::Error* error);
  bool migrate(bool freshIdentifier, std::string* failure);

  std::shared_ptr<const Model> model_;
  std::filesystem::path path_;
  std::unique_ptr<sql::Database> db_;
  std::unique_ptr<RowWriter> rows_;
  std::string identifier_;
  std::int64_t previousVersion_ = 0;
};

// SQL names of the fixed columns of every table: the row key and the entity of the row.
inline constexpr const char* kPrimaryKeyColumn = "Z_PK";
inline constexpr const char* kEntityColumn = "Z_ENT";

}  // namespace store
