#pragma once
// The collection the user selected, kept in the user defaults as the URI of its object ID.
#include <memory>

#include "filelib/file_manager_defaults.h"

class WPJFMCollection;

// The collection named by kFMUserSelectedCollectionKey in the main context, or none.
std::shared_ptr<WPJFMCollection> userSelectedCollection(const WPJFileManagerDefaults& defaults = WPJFileManagerDefaults());
// Stores the collection's URI (none removes the key) and posts kFMUserDidSelectCollectionNotification.
void setUserSelectedCollection(const std::shared_ptr<WPJFMCollection>& collection,
                               const WPJFileManagerDefaults& defaults = WPJFileManagerDefaults());
