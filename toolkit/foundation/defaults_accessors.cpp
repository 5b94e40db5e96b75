/*
 * Writes one preference and announces the write to observers.
 */
#include "toolkit/foundation/defaults_accessors.h"

#include "platform/base/notification_center.h"

void WPJUserDefaultsAccessors::setValueForDefaultsKey(const std::optional<base::Value>& value,
                                                      std::string_view key) const {
  // An absent value becomes a null object, which removes the key and is also what observers
  // receive as the new value.
  base::Value object = value.value_or(base::Value());
  defaults_->setObject(object, key);
  base::NotificationCenter::defaultCenter().post(
      CHMPreferencesDidChangeNotification, nullptr,
      {{CHMPreferencesUserInfoKey, base::Value(key)}, {CHMPreferencesUserInfoObjectValue, std::move(object)}});
}
