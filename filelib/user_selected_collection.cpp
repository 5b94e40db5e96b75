/*
 * Maps the selected collection between the URI kept in the defaults and a collection object,
 * resolved through the data center's main context.
 */
#include "filelib/user_selected_collection.h"

#include "filelib/wpjfm_collection.h"
#include "filelib/wpjfm_data_center.h"

std::shared_ptr<WPJFMCollection> userSelectedCollection(const WPJFileManagerDefaults& defaults) {
  std::optional<base::URL> uri = defaults.userSelectedCollectionURL();
  if (!uri) return nullptr;
  // A URI that resolves to no object, or to an object of another type, gives none through the
  // cast.
  return std::dynamic_pointer_cast<WPJFMCollection>(WPJFMDataCenter::sharedCenter()->managedObjectForURIRepresentation(*uri));
}

void setUserSelectedCollection(const std::shared_ptr<WPJFMCollection>& collection, const WPJFileManagerDefaults& defaults) {
  std::optional<base::URL> uri;
  // An unsaved collection has only a temporary ID, which no later look-up can resolve.
  if (collection && !collection->objectID().isTemporaryID()) uri = collection->objectID().URIRepresentation();
  defaults.setUserSelectedCollectionURL(uri);
}
