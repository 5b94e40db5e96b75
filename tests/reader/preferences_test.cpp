/*
 * Checks CHMPreferences against a UserDefaults file kept in a temporary directory: the presets a
 * fresh store receives, the one-time migration of an older release's keys, removing a key by
 * writing none, the change notification each write sends, and the user style sheet filled from the
 * bundle's template. Each test builds a Store, whose preferences read and write that one file, and
 * runs setupAppDefaults before any read that expects the presets. Announcements observes the
 * notification center for its own lifetime, so only writes made while it exists are counted.
 */
#include <gtest/gtest.h>

#include "platform/base/app_paths.h"
#include "platform/base/notification_center.h"
#include "platform/base/string_format.h"
#include "reader/external_font_manager.h"
#include "reader/preferences.h"
#include "tests/support/temp_home.h"

using base::Value;

namespace {

// Members are built in declaration order: the directory first, then the defaults file inside it,
// then the preferences over those defaults.
struct Store {
  testing_support::TempDir dir;
  std::shared_ptr<base::UserDefaults> defaults = std::make_shared<base::UserDefaults>(dir.path() / "prefs.json");
  CHMPreferences preferences{defaults};
};

// Counts CHMPreferencesDidChangeNotification and keeps the last user info.
struct Announcements {
  Announcements() {
    // The block captures this, so the object must stay where it is while registered; the
    // destructor removes the observer before the counters go away.
    token = base::NotificationCenter::defaultCenter().addObserver(
        CHMPreferencesDidChangeNotification, nullptr, [this](const base::Notification& n) {
          ++count;
          last = n.userInfo;
        });
  }
  ~Announcements() { base::NotificationCenter::defaultCenter().removeObserver(token); }
  int count = 0;
  base::Dictionary last;
  base::ObserverToken token;
};

// Keys the presets leave absent; their typed reads fall back to 0.
const char* kNoPreset[] = {"pageMargins", "lastAnnotationType", "lastSelectedContentTab", "lastAnnotationFilterType"};

}  // namespace

TEST(CHMPreferences, AFreshStoreGetsTheTwelvePresetsSilently) {
  Store s;
  Announcements announcements;
  // Set-up writes every preset without sending a notification.
  CHMPreferences::setupAppDefaults(*s.defaults);
  EXPECT_EQ(announcements.count, 0);
  EXPECT_EQ(s.defaults->dictionaryRepresentation(), CHMPreferences::presetDefaults());
  EXPECT_EQ(CHMPreferences::presetDefaults().size(), 12u);

  // Reopened from the file, the typed reads see the presets.
  CHMPreferences p(std::make_shared<base::UserDefaults>(s.defaults->file()));
  EXPECT_EQ(p.bodyFont(), "Tisa Mobi Pro");
  EXPECT_EQ(p.headingFont(), "Tisa Mobi Pro");
  EXPECT_EQ(p.codeFont(), "PT Mono");
  EXPECT_EQ(p.fontSize(), 16.0f);
  EXPECT_TRUE(p.fontSizeFollowsSystem());
  EXPECT_EQ(p.lineHeight(), 1.5f);
  EXPECT_FALSE(p.isTextJustifyEnabled());
  EXPECT_EQ(p.hyphenationForLanguage(), "en");
  EXPECT_TRUE(p.isHyphenationEnabled());
  EXPECT_TRUE(p.isExtraFormattingEnabled());
  EXPECT_EQ(p.userInterfaceStyle(), 0);
  EXPECT_EQ(p.fileServerPort(), "8080");
  EXPECT_EQ(p.defaults().stringForKey("ensembleIdentifier"), "CHMStore");
  for (const char* key : kNoPreset) EXPECT_FALSE(p.defaults().objectForKey(key)) << key;
  EXPECT_EQ(p.pageMargins(), 0);
  EXPECT_EQ(p.lastAnnotationType(), 0);
}

TEST(CHMPreferences, MigratesAnOlderReleaseOnce) {
  struct Case {
    const char* name;
    base::Dictionary before;
    base::Dictionary expectedChanges;  // over the presets; null: the key is absent
  } cases[] = {
      {"old release, hyphenation on",
       {{"serverPort", "9000"}, {"extraFormatting", false}, {"hyphenation", true}},
       {{"fileServerPort", "9000"}, {"extraFormattingEnabled", false}, {"hyphenationForLanguage", "en-us"},
        {"hyphenation", true}}},
      {"old release, hyphenation absent",
       {{"serverPort", "9000"}, {"darkTheme", true}},
       {{"fileServerPort", "9000"}, {"darkThemeEnabled", true}, {"hyphenationForLanguage", ""}}},
      {"old release without a dark theme keeps no dark key",
       {{"serverPort", 8080}, {"darkThemeEnabled", true}},
       {{"fileServerPort", 8080}, {"hyphenationForLanguage", ""}}},
      {"no serverPort: not migrated",
       {{"hyphenation", true}, {"extraFormatting", false}},
       {{"hyphenation", true}, {"extraFormatting", false}}},
      {"stored values are never replaced",
       {{"fontSize", 20.0}, {"hyphenationForLanguage", ""}, {"bodyFont", "Charter"}},
       {{"fontSize", 20.0}, {"hyphenationForLanguage", ""}, {"bodyFont", "Charter"}}},
  };
  // A store counts as an older release only when it holds serverPort: then serverPort,
  // extraFormatting and darkTheme move to their new names, hyphenation true gives "en-us" while
  // absent gives "", and a darkThemeEnabled without darkTheme is dropped. Values already stored
  // under current keys are kept.
  for (const auto& c : cases) {
    Store s;
    for (const auto& [k, v] : c.before) s.defaults->setObject(v, k);
    CHMPreferences::setupAppDefaults(*s.defaults);
    base::Dictionary expected = CHMPreferences::presetDefaults();
    // The expected store is the presets with each listed change laid over them.
    for (const auto& [k, v] : c.expectedChanges) expected[k] = v;
    EXPECT_EQ(s.defaults->dictionaryRepresentation(), expected) << c.name;

    // A second set-up changes nothing.
    CHMPreferences::setupAppDefaults(*s.defaults);
    EXPECT_EQ(s.defaults->dictionaryRepresentation(), expected) << c.name;
  }
}

TEST(CHMPreferences, SettingNoneRemovesTheKeyUntilTheNextSetUp) {
  Store s;
  CHMPreferences::setupAppDefaults(*s.defaults);
  Announcements announcements;
  // Writing none removes the key and still announces, with a null value.
  s.preferences.setBodyFont(std::nullopt);
  EXPECT_EQ(announcements.count, 1);
  EXPECT_EQ(announcements.last, (base::Dictionary{{CHMPreferencesUserInfoKey, "bodyFont"},
                                                  {CHMPreferencesUserInfoObjectValue, Value()}}));
  EXPECT_FALSE(s.defaults->objectForKey("bodyFont"));
  EXPECT_EQ(s.preferences.bodyFont(), std::nullopt);

  // Set-up fills absent keys again, so the preset font returns.
  CHMPreferences::setupAppDefaults(*s.defaults);
  EXPECT_EQ(s.preferences.bodyFont(), "Tisa Mobi Pro");
}

TEST(CHMPreferences, WritesAnnounceKeyAndValue) {
  Store s;
  Announcements announcements;
  s.preferences.setFontSize(20);
  // The last user info names the key and carries the new value, read here as a real.
  EXPECT_EQ(*announcements.last.at(CHMPreferencesUserInfoKey).string(), "fontSize");
  EXPECT_EQ(announcements.last.at(CHMPreferencesUserInfoObjectValue).real(), 20.0);

  s.preferences.setTextJustifyEnabled(true);
  EXPECT_EQ(announcements.last.at(CHMPreferencesUserInfoKey), Value("textJustifyEnabled"));
  EXPECT_EQ(announcements.last.at(CHMPreferencesUserInfoObjectValue), Value(true));

  s.preferences.setValueForDefaultsKey(Value(3), "pageMargins");
  EXPECT_EQ(announcements.last.at(CHMPreferencesUserInfoObjectValue), Value(3));
  EXPECT_EQ(s.preferences.pageMargins(), 3);
  // Writing none through the generic setter announces a null value; the count of 4 covers the four
  // writes above.
  s.preferences.setValueForDefaultsKey(std::nullopt, "pageMargins");
  EXPECT_EQ(announcements.last.at(CHMPreferencesUserInfoObjectValue), Value());
  EXPECT_EQ(announcements.count, 4);

  // An empty language and none both turn hyphenation off.
  s.preferences.setHyphenationForLanguage("");
  EXPECT_FALSE(s.preferences.isHyphenationEnabled());
  s.preferences.setHyphenationForLanguage(std::nullopt);
  EXPECT_FALSE(s.preferences.isHyphenationEnabled());
}

namespace {

// The bundle's template, filled (kept here on purpose: the style sheet must not change unnoticed).
std::string filled(const std::string& body, const char* size, const char* lineHeight, const char* align,
                   const char* hyphenation, const std::string& heading, const std::string& code) {
  // Rule order: body font, size and line height, paragraph alignment, the hyphenation line (empty
  // when off), heading font, code font. Every value carries !important so it wins over ordinary
  // rules of the book.
  return "body,p,li,dd,dt,blockquote,td,th,div{font-family:" + body + ",serif!important;}\n"
         "body{font-size:" + size + "px!important;line-height:" + lineHeight + "!important;}\n"
         "p,li,dd,blockquote{line-height:inherit!important;" + align + "}\n" +
         hyphenation + "\n"
         "h1,h2,h3,h4,h5,h6{font-family:" + heading + ",serif!important;line-height:1.3!important;}\n"
         "pre,code,kbd,samp,tt,pre *,code *{font-family:" + code + ",monospace!important;}\n";
}

// Appended after the filled template when the dark theme is asked for.
const char* kDark =
    "@media screen { * {background:transparent!important; color:#a0a7be!important;} body "
    "{background:#1e252e!important;} wpjannotation.type5 {background:transparent!important; opacity:.99} "
    "wpjannotation.type0 {background:#544106!important;} wpjannotation.type1 {background:#262860!important;} "
    "wpjannotation.type2 {background:#582c3b!important;} wpjannotation.type3 {background:#24430a!important;} "
    "wpjannotation.type4 {background:#402458!important;} a {color:#ccf!important;} wpj_fip "
    "{color:#333!important;} wpj_fip[current] {color:#000!important;}}";

}  // namespace

TEST(CHMPreferences, UserStyleSheetIsTheFilledTemplate) {
  Store s;
  CHMPreferences::setupAppDefaults(*s.defaults);
  testing_support::TempDir noFonts;
  // A font manager over an empty directory and bundle, so no external fonts are available.
  CHMExternalFontManager fonts(noFonts.path(), base::Bundle(noFonts.path()));
  const auto& bundle = base::Bundle::mainBundle();
  auto sheet = [&](bool dark, double systemSize, double scale) {
    return CHMPreferences::extraCSSByUserDefaults(dark, systemSize, scale, s.preferences, fonts, bundle);
  };
  const char* initial = "text-align:initial!important;";
  const char* justify = "text-align:justify!important;";
  const char* hyphens = "body{-webkit-hyphens:auto;}";

  // Presets: the size follows the system (17 × 1.5), hyphenation on, not justified.
  EXPECT_EQ(sheet(false, 17, 1.5), filled("'Tisa Mobi Pro'", "25.5", "1.5", initial, hyphens, "'Tisa Mobi Pro'", "'PT Mono'"));
  // Scale 1 keeps the system size, 17 px; dark mode only appends the kDark block.
  EXPECT_EQ(sheet(true, 17, 1.0), filled("'Tisa Mobi Pro'", "17", "1.5", initial, hyphens, "'Tisa Mobi Pro'", "'PT Mono'") + kDark);

  s.preferences.setFontSizeFollowsSystem(false);
  s.preferences.setTextJustifyEnabled(true);
  s.preferences.setHyphenationForLanguage("");
  s.preferences.setLineHeight(1.1f);
  s.preferences.setBodyFont("Charter");
  s.preferences.setCodeFont(std::nullopt);
  // Not following the system, the size is the preset 16 × 1.5 = 24; code font none leaves an empty
  // quoted family, and hyphenation off leaves its line empty.
  EXPECT_EQ(sheet(false, 17, 1.5), filled("'Charter'", "24", "1.1", justify, "", "'Tisa Mobi Pro'", "''"));
  // The system size of 30 is ignored now: 16 × 1.0 = 16.
  EXPECT_EQ(sheet(true, 30, 1.0), filled("'Charter'", "16", "1.1", justify, "", "'Tisa Mobi Pro'", "''") + kDark);

  // The scaled size is rounded to single precision.
  s.preferences.setFontSize(16.1f);
  // The expected text is built as the sheet builds it: the product taken in float, then widened
  // and printed with %g.
  std::string size = base::stringWithFormat("%g", {static_cast<double>(static_cast<float>(16.1f * 1.5))});
  EXPECT_EQ(sheet(false, 17, 1.5), filled("'Charter'", size.c_str(), "1.1", justify, "", "'Tisa Mobi Pro'", "''"));
}

TEST(CHMPreferences, UserStyleSheetWithoutATemplateIsEmpty) {
  Store s;
  testing_support::TempDir empty;
  CHMExternalFontManager fonts(empty.path(), base::Bundle(empty.path()));
  // Without the template in the bundle the sheet is empty, dark block included.
  EXPECT_EQ(CHMPreferences::extraCSSByUserDefaults(true, 17, 1, s.preferences, fonts, base::Bundle(empty.path())), "");
}

TEST(CHMPreferences, StandardStoreIsThePreferencesFile) {
  testing_support::TempHome home;
  // The standard defaults are reset before, so they open the temporary home's preferences file,
  // and after, so no later test sees this one.
  base::UserDefaults::resetStandardUserDefaultsForTesting();
  CHMPreferences::setupAppDefaults();
  EXPECT_EQ(base::UserDefaults(base::AppPaths::preferencesFile()).stringForKey("codeFont"), "PT Mono");
  EXPECT_EQ(CHMPreferences().codeFont(), "PT Mono");
  base::UserDefaults::resetStandardUserDefaultsForTesting();
}
