/*
 * Fetches collections from the data center's main context and maps a collection handed out earlier
 * onto the current context. The instance methods read and change a collection's documents and make
 * a renamed copy so that the sync identity follows the name.
 */
#include "filelib/wpjfm_collection.h"

#include <limits>

#include "filelib/wpjfm_data_center.h"
#include "filelib/wpjfm_file.h"

std::vector<std::shared_ptr<WPJFMCollection>> WPJFMCollection::collections() {
  auto request = store::FetchRequest::fetchRequestWithEntityName(kEntityName);
  // Sorted by order, so the searches below return the first match in that order.
  request.sortDescriptors = {{"order", true}};
  std::vector<std::shared_ptr<WPJFMCollection>> out;
  for (const auto& o : WPJFMDataCenter::sharedCenter()->mainManagedObjectContext()->executeFetchRequest(request))
    if (auto collection = std::dynamic_pointer_cast<WPJFMCollection>(o)) out.push_back(collection);
  return out;
}

std::shared_ptr<WPJFMCollection> WPJFMCollection::collectionWithOrder(std::int64_t order) {
  // Values outside 0 to INT32_MAX are rejected before comparing, because order() is a 32-bit
  // value; e.g. -1 gives none.
  if (order < 0 || order > std::numeric_limits<std::int32_t>::max()) return nullptr;
  for (const auto& collection : collections())
    if (collection->order() == order) return collection;
  return nullptr;
}

std::shared_ptr<WPJFMCollection> WPJFMCollection::collectionInMainContext(const std::shared_ptr<WPJFMCollection>& record) {
  bool storeReplaced = false;
  auto same =
      std::dynamic_pointer_cast<WPJFMCollection>(WPJFMDataCenter::sharedCenter()->sameObjectInMainContext(record, storeReplaced));
  // While the store stays the same, the data center's answer stands, none included.
  if (!storeReplaced) return same;
  for (const auto& collection : collections())
    if (collection->name() == record->name() && collection->order() == record->order()) return collection;
  return nullptr;
}

std::vector<std::shared_ptr<WPJFMFile>> WPJFMCollection::files() const {
  std::vector<std::shared_ptr<WPJFMFile>> out;
  for (const auto& o : objectsForKey("files"))
    if (auto file = std::dynamic_pointer_cast<WPJFMFile>(o)) out.push_back(file);
  return out;
}

void WPJFMCollection::addFile(const std::shared_ptr<WPJFMFile>& file) { addObjectForKey("files", file); }
void WPJFMCollection::removeFile(const std::shared_ptr<WPJFMFile>& file) { removeObjectForKey("files", file); }

std::shared_ptr<WPJFMCollection> WPJFMCollection::cloneWithNewName(const std::string& name) {
  auto context = managedObjectContext();
  if (!context) return nullptr;
  auto clone = std::dynamic_pointer_cast<WPJFMCollection>(context->insertNewObjectForEntityForName(entity().name()));
  if (!clone) return nullptr;
  // Order and documents are copied before the name is set on the clone.
  clone->setOrder(order());
  for (const auto& file : files()) clone->addFile(file);
  clone->setName(name);
  return clone;
}
