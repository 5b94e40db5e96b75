/*
 * Puts the Reader's presets into a user-defaults store, moves an older release's keys to their new
 * names, and builds the user style sheet. setupAppDefaults gives every preset key a value;
 * extraCSSByUserDefaults then fills the bundle's template from a CHMPreferences, appends the dark
 * block on request and puts the font manager's @font-face rules in front.
 */
#include "reader/preferences.h"

#include <set>

#include "platform/base/file_helpers.h"
#include "platform/base/string_format.h"
#include "reader/css_string.h"
#include "reader/external_font_manager.h"

namespace {

// Appended after the template's rules; each declaration is !important so it outranks the page's
// own styles, and it applies to screen media only.
constexpr const char* kDarkBlock =
    "@media screen { * {background:transparent!important; color:#a0a7be!important;} "
    "body {background:#1e252e!important;} wpjannotation.type5 {background:transparent!important; opacity:.99} "
    "wpjannotation.type0 {background:#544106!important;} wpjannotation.type1 {background:#262860!important;} "
    "wpjannotation.type2 {background:#582c3b!important;} wpjannotation.type3 {background:#24430a!important;} "
    "wpjannotation.type4 {background:#402458!important;} a {color:#ccf!important;} "
    "wpj_fip {color:#333!important;} wpj_fip[current] {color:#000!important;}}";

// With no path, nothing is read; otherwise the read is capped at the small-file limit.
std::optional<std::string> readText(const std::optional<std::filesystem::path>& file) {
  if (!file) return std::nullopt;
  return base::files::readWholeTextFile(*file, base::files::kSmallFileLimit);
}

}  // namespace

const base::Dictionary& CHMPreferences::presetDefaults() {
  static const base::Dictionary presets = {
      {"bodyFont", "Tisa Mobi Pro"},
      {"headingFont", "Tisa Mobi Pro"},
      {"codeFont", "PT Mono"},
      {"fontSize", 16.0},
      {"fontSizeFollowsSystem", true},
      {"lineHeight", 1.5},
      {"textJustifyEnabled", false},
      {"hyphenationForLanguage", "en"},
      {"extraFormattingEnabled", true},
      {"userInterfaceStyle", 0},
      {"fileServerPort", "8080"},
      {"ensembleIdentifier", "CHMStore"},
  };
  return presets;
}

void CHMPreferences::setupAppDefaults(base::UserDefaults& defaults) {
  // The old "serverPort" key marks a store from the older release; it is removed in the loop
  // below, so this migration runs once.
  if (defaults.objectForKey("serverPort")) {
    static constexpr std::pair<const char*, const char*> kRenamed[] = {
        {"serverPort", "fileServerPort"}, {"extraFormatting", "extraFormattingEnabled"}, {"darkTheme", "darkThemeEnabled"}};
    for (const auto& [from, to] : kRenamed) {
      defaults.setObject(defaults.objectForKey(from).value_or(base::Value()), to);
      defaults.removeObjectForKey(from);
    }
    // The old hyphenation flag becomes a language: true gives "en-us", false the empty text that
    // isHyphenationEnabled reads as off. The "hyphenation" key itself stays in the store.
    defaults.setObject(defaults.boolForKey("hyphenation") ? "en-us" : "", "hyphenationForLanguage");
  }
  // Only absent keys get a preset, so the user's choices and migrated values are kept on every
  // call.
  for (const auto& [key, preset] : presetDefaults()) {
    if (!defaults.objectForKey(key)) defaults.setObject(preset, key);
  }
}

bool CHMPreferences::isHyphenationEnabled() const { return !hyphenationForLanguage().value_or("").empty(); }

std::string CHMPreferences::extraCSSByUserDefaults(bool dark, double systemFontSize, double scale) {
  return extraCSSByUserDefaults(dark, systemFontSize, scale, CHMPreferences(), *CHMExternalFontManager::shared(),
                                base::Bundle::mainBundle());
}

std::string CHMPreferences::extraCSSByUserDefaults(bool dark, double systemFontSize, double scale,
                                                   const CHMPreferences& preferences, CHMExternalFontManager& fonts,
                                                   const base::Bundle& bundle) {
  auto format = readText(bundle.pathForResource("extrastyle", "css"));
  if (!format) return {};

  // Example: following the system at 17 points with scale 1.5 gives 25.5, narrowed to float.
  double points = preferences.fontSizeFollowsSystem() ? systemFontSize : preferences.fontSize();
  float size = static_cast<float>(points * scale);
  // Families go in as CSS strings (the template does not quote them); a removed key is the empty name.
  auto family = [](const std::optional<std::string>& name) { return cssStringLiteral(name.value_or("")); };
  // The values fill the template in this order: body family, size, line height, alignment rule,
  // hyphenation rule, heading family, code family.
  std::string css = base::stringWithFormat(
      *format, {family(preferences.bodyFont()), static_cast<double>(size), static_cast<double>(preferences.lineHeight()),
                preferences.isTextJustifyEnabled() ? "text-align:justify!important;" : "text-align:initial!important;",
                preferences.isHyphenationEnabled() ? "body{-webkit-hyphens:auto;}" : "",
                family(preferences.headingFont()), family(preferences.codeFont())});
  if (dark) css += kDarkBlock;

  std::string fontFaces;
  std::set<std::string> seen;
  // Each distinct name is looked up once, so body and heading set to one family give its rules
  // once; removed keys are skipped here, though they fill the template as empty names.
  for (const auto& name : {preferences.bodyFont(), preferences.headingFont(), preferences.codeFont()}) {
    if (name && seen.insert(*name).second) fontFaces += fonts.cssFontFacesForFontFamilyName(*name);
  }
  return fontFaces + css;
}
