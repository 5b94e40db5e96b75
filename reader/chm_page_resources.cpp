/*
 * Fills a document's resource lists from the fixed name arrays, and builds the user style from the
 * saved preferences. The style is scaled 1.5 for vertical writing and 1.0 otherwise.
 */
#include "reader/chm_page_resources.h"

#include <vector>

#include "engine/chm_document.h"
#include "reader/css_string.h"
#include "reader/preferences.h"

namespace {

// Copies a fixed array of names into owned strings, since the document setters take vectors.
template <std::size_t N>
std::vector<std::string> names(const std::array<std::string_view, N>& list) {
  return {list.begin(), list.end()};
}

}  // namespace

void CHMSetPageResources(CHMDocument& document, std::optional<std::string> extraCSS, bool extraTextFormatEnabled) {
  document.setExtraCSSFiles(names(kCHMPageStyleSheets));
  document.setExtraCSS(std::move(extraCSS));
  document.setExtraJSFiles(names(kCHMPageScripts));
  document.setExtraTextFormatEnabled(extraTextFormatEnabled);
}

double CHMUserStyleScale(CHMDocument& document) { return document.isVerticalWritingMode() ? 1.5 : 1.0; }

std::string CHMUserStyleForDocument(CHMDocument& document, bool dark, double systemFontSize) {
  std::string css = CHMPreferences::extraCSSByUserDefaults(dark, systemFontSize, CHMUserStyleScale(document));
  CHMPreferences preferences;
  // The language is quoted as a CSS string literal, and a missing language is written as an empty
  // one.
  if (preferences.isHyphenationEnabled())
    css += "\nbody{-webkit-locale:" + cssStringLiteral(preferences.hyphenationForLanguage().value_or("")) + ";}";
  return css;
}
