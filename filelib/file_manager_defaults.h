#pragma once
// The File library's keys in the user-defaults store. Writes through the typed accessors post the
// preferences change notification; the selected collection is kept as the raw URI of its object ID
// and announces itself with its own notification.
#include <optional>

#include "platform/base/url.h"
#include "toolkit/foundation/defaults_accessors.h"

inline constexpr const char* kFMUserSelectedCollectionKey = "kFMUserSelectedCollectionKey";
inline constexpr const char* kFMUserDidSelectCollectionNotification = "kFMUserDidSelectCollectionNotification";

// (getter, setter, key, type). Only "ensembleIdentifier" has a preset ("CHMStore"), which the
// Reader's preset filling stores; "iCloudSyncEnabled" absent reads as off.
#define WPJFM_DEFAULTS_KEYS(ACCESSORS)                                                  \
  ACCESSORS(lastReadFilename, setLastReadFilename, "lastReadFilename", Text)            \
  ACCESSORS(showsFilenameOnly, setShowsFilenameOnly, "showsFilenameOnly", Bool)         \
  ACCESSORS(iCloudSyncEnabled, setICloudSyncEnabled, "iCloudSyncEnabled", Bool)         \
  ACCESSORS(nonCollectionType, setNonCollectionType, "nonCollectionType", Integer)      \
  ACCESSORS(ensembleIdentifier, setEnsembleIdentifier, "ensembleIdentifier", Text)

class WPJFileManagerDefaults : public WPJUserDefaultsAccessors {
 public:
  using WPJUserDefaultsAccessors::WPJUserDefaultsAccessors;

  WPJFM_DEFAULTS_KEYS(WPJ_DEFAULTS_ACCESSORS)

  // The URI representation of the selected collection's object ID, none when no collection is selected.
  std::optional<base::URL> userSelectedCollectionURL() const;
  // Stores the URI (none removes the key), then posts kFMUserDidSelectCollectionNotification with no
  // object and no user info.
  void setUserSelectedCollectionURL(const std::optional<base::URL>& uri) const;
};
