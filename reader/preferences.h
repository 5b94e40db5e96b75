#pragma once
// The Reader's preferences in the user-defaults store: one typed accessor per key (the key is the
// accessor's name; every write announces itself with CHMPreferencesDidChangeNotification), the presets
// stored at every scene connection, the migration of an older release's keys, and the user style
// sheet built from them.
#include <memory>
#include <optional>
#include <string>

#include "platform/base/bundle.h"
#include "platform/base/user_defaults.h"
#include "toolkit/foundation/defaults_accessors.h"

class CHMExternalFontManager;

// (getter, setter, key, type). "pageMargins": 0 smart, 1 none, 2 small, 3 medium, 4 large;
// "userInterfaceStyle": 0 follows the system, 1 light, 2 dark; an empty "hyphenationForLanguage"
// turns hyphenation off; "fileServerPort" is stored with the presets but the server's port is fixed.
#define CHM_PREFERENCE_KEYS(ACCESSORS)                                                                      \
  ACCESSORS(bodyFont, setBodyFont, "bodyFont", Text)                                                        \
  ACCESSORS(headingFont, setHeadingFont, "headingFont", Text)                                               \
  ACCESSORS(codeFont, setCodeFont, "codeFont", Text)                                                        \
  ACCESSORS(fontSize, setFontSize, "fontSize", Float)                                                       \
  ACCESSORS(fontSizeFollowsSystem, setFontSizeFollowsSystem, "fontSizeFollowsSystem", Bool)                 \
  ACCESSORS(lineHeight, setLineHeight, "lineHeight", Float)                                                 \
  ACCESSORS(pageMargins, setPageMargins, "pageMargins", Integer)                                            \
  ACCESSORS(isTextJustifyEnabled, setTextJustifyEnabled, "textJustifyEnabled", Bool)                        \
  ACCESSORS(hyphenationForLanguage, setHyphenationForLanguage, "hyphenationForLanguage", Text)              \
  ACCESSORS(isExtraFormattingEnabled, setExtraFormattingEnabled, "extraFormattingEnabled", Bool)            \
  ACCESSORS(userInterfaceStyle, setUserInterfaceStyle, "userInterfaceStyle", Integer)                       \
  ACCESSORS(lastAnnotationType, setLastAnnotationType, "lastAnnotationType", Integer)                       \
  ACCESSORS(lastSelectedContentTab, setLastSelectedContentTab, "lastSelectedContentTab", Integer)           \
  ACCESSORS(lastAnnotationFilterType, setLastAnnotationFilterType, "lastAnnotationFilterType", Integer)     \
  ACCESSORS(fileServerPort, setFileServerPort, "fileServerPort", Text)

class CHMPreferences : public WPJUserDefaultsAccessors {
 public:
  using WPJUserDefaultsAccessors::WPJUserDefaultsAccessors;

  CHM_PREFERENCE_KEYS(WPJ_DEFAULTS_ACCESSORS)

  // The twelve presets (including the File library's "ensembleIdentifier").
  static const base::Dictionary& presetDefaults();

  // Migrates an older release's keys (once: it removes "serverPort"), then stores every preset the
  // store has no value for. Writes directly to the store, so nothing is announced.
  static void setupAppDefaults(base::UserDefaults& defaults = *base::UserDefaults::standardUserDefaults());

  // True when "hyphenationForLanguage" is a non-empty text.
  bool isHyphenationEnabled() const;

  // The user style sheet: the bundle's template "extrastyle.css" filled from the standard store,
  // the dark block when `dark`, and in front the @font-face rules of the chosen families that have
  // font files. Empty when the template cannot be read.
  static std::string extraCSSByUserDefaults(bool dark, double systemFontSize, double scale);
  static std::string extraCSSByUserDefaults(bool dark, double systemFontSize, double scale,
                                            const CHMPreferences& preferences, CHMExternalFontManager& fonts,
                                            const base::Bundle& bundle);
};
