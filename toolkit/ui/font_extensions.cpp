/*
 * Registers the Documents folder's font files and finds the new families by comparing the family
 * names before and after registration; the monospace test compares the advances of two glyphs.
 */
#include "toolkit/ui/font_extensions.h"

#include <algorithm>
#include <filesystem>

#include "platform/base/strings.h"
#include "toolkit/foundation/folder_extensions.h"

namespace fs = std::filesystem;

std::optional<std::vector<std::string>> wpj_registerUserFonts() {
  std::vector<fs::path> files;
  std::error_code ec;
  // A filesystem error stops the scan and keeps the files listed so far; a missing folder lists
  // none.
  for (fs::directory_iterator it(wpj_appDocumentURL().path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string extension = base::lowercased(it->path().extension().string());
    if (extension == ".ttf" || extension == ".otf") files.push_back(it->path());
  }
  if (files.empty()) return std::nullopt;

  std::set<std::string> before = ui::Font::familyNames();
  ui::Font::registerFontFiles(files);
  std::vector<std::string> added;
  // Both sets are sorted. Example: before {A, B}, after {A, B, C} gives {C}.
  std::ranges::set_difference(ui::Font::familyNames(), before, std::back_inserter(added));
  return added;
}

bool wpj_isMonospace(const ui::Font& font) {
  auto byName = ui::Font::fontWithName(font.fontName());
  if (!byName) return false;
  auto a = byName->advanceForCharacter(U'A');
  auto i = byName->advanceForCharacter(U'i');
  return a && i && *a == *i && *a != 0;
}
