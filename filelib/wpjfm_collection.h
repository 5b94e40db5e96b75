#pragma once
// A user collection of documents.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filelib/wpj_ensemble_global_identifier.h"
#include "platform/store/managed_object.h"

class WPJFMFile;

class WPJFMCollection : public store::ManagedObject, public WPJEnsembleGlobalIdentifier {
 public:
  static constexpr const char* kEntityName = "WPJFMCollection";

  // Every collection of the main context by `order`; none on a fetch failure.
  static std::vector<std::shared_ptr<WPJFMCollection>> collections();
  // The collection whose `order` is this value (the upload page names a collection so), the first of
  // several; none for -1, for a value no collection has, or one outside the range of orders. The value
  // is never used as a position in the list.
  static std::shared_ptr<WPJFMCollection> collectionWithOrder(std::int64_t order);
  // The collection of the current main context that stands for `record`, one handed out before the
  // main context was replaced: the same collection while the store stays the one in use; after the
  // store was replaced (a restore), the collection with the same name and order. None when there is
  // no such collection.
  static std::shared_ptr<WPJFMCollection> collectionInMainContext(const std::shared_ptr<WPJFMCollection>& record);

  std::optional<std::string> name() const { return stringForKey("name"); }
  void setName(const std::optional<std::string>& v) { setValueForKey("name", v ? base::Value(*v) : base::Value()); }
  std::int32_t order() const { return static_cast<std::int32_t>(integerForKey("order")); }
  void setOrder(std::int32_t order) { setValueForKey("order", order); }
  std::vector<std::shared_ptr<WPJFMFile>> files() const;
  void addFile(const std::shared_ptr<WPJFMFile>& file);
  void removeFile(const std::shared_ptr<WPJFMFile>& file);

  // A new collection in this one's context with this one's order and documents and the given name;
  // this one is left (empty) for the caller to delete, so that the sync identity changes with the name.
  std::shared_ptr<WPJFMCollection> cloneWithNewName(const std::string& name);

  std::string globalIdentifier() const override { return name().value_or(""); }
  std::string journalIdentifier() const override { return globalIdentifier(); }
};
