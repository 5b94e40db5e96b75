/*
 * Resolves font preference names against the installed families: which family the pages are really
 * drawn in, which names to offer in the options, and which font shows a family's name.
 */
#include "reader/font_choices.h"

#include <set>

std::string fontFamilyInUse(std::string_view key, std::string_view family) {
  if (auto installed = ui::Font::installedFamilyName(family)) return *installed;
  // The user style names each family with these fallbacks (resources/extrastyle.css).
  return ui::Font::genericFamilyName(key == "codeFont" ? "monospace" : "serif");
}

std::vector<std::string> installedFamilies(const std::vector<std::string>& names) {
  std::vector<std::string> installed;
  std::set<std::string> seen;
  for (const auto& name : names)
    if (auto family = ui::Font::installedFamilyName(name); family && seen.insert(*family).second)
      installed.push_back(*family);
  return installed;
}

std::shared_ptr<ui::Font> fontShowingFamilyName(const std::string& family, double pointSize) {
  auto font = ui::Font::fontWithName(family, pointSize);
  // A font can exist yet be unable to draw its own name; then the interface font is used at the
  // same size.
  if (font && font->drawsText(family)) return font;
  return ui::Font::systemFontOfSize(pointSize);
}
