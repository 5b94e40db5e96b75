/*
 * Reads and writes the selected collection's URI; the setter stores first, then notifies, so
 * observers that read the getter see the new value.
 */
#include "filelib/file_manager_defaults.h"

#include "platform/base/notification_center.h"

std::optional<base::URL> WPJFileManagerDefaults::userSelectedCollectionURL() const {
  return defaults_->URLForKey(kFMUserSelectedCollectionKey);
}

void WPJFileManagerDefaults::setUserSelectedCollectionURL(const std::optional<base::URL>& uri) const {
  defaults_->setURL(uri, kFMUserSelectedCollectionKey);
  base::NotificationCenter::defaultCenter().post(kFMUserDidSelectCollectionNotification);
}
