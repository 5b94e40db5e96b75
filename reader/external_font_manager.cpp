/*
 * Collects font files from Documents' top level and from the bundle. Each file's face is read
 * once, and its weight and italic trait become CSS values. Faces are grouped by family name. For a
 * family, the file writes one @font-face rule per face, whose source is an embedded-asset URL for
 * the file. The shared instance is created on first use, and the scan happens on the first call to
 * externalFonts.
 */
#include "reader/external_font_manager.h"

#include <algorithm>

#include "platform/base/app_paths.h"
#include "platform/base/string_format.h"
#include "platform/base/strings.h"
#include "platform/ui/font.h"
#include "reader/css_string.h"
#include "reader/embeded_asset_manager.h"

namespace fs = std::filesystem;

namespace {

// The family is a CSS string and the source a quoted url(), so neither a family name nor a file
// name can break out of the rule.
constexpr const char* kFontFaceRule =
    "        @font-face {          font-family: %@;           src: url(\"%@\");           font-weight: %d;"
    "           font-style: %@;         }\n";

}  // namespace

std::shared_ptr<CHMExternalFontManager> CHMExternalFontManager::shared() {
  // The shared pointer is allocated on the heap and never deleted, so the instance outlives static
  // destruction at exit.
  static auto* manager =
      new std::shared_ptr<CHMExternalFontManager>(std::make_shared<CHMExternalFontManager>(
          base::AppPaths::documents(), base::Bundle::mainBundle()));
  return *manager;
}

CHMExternalFontManager::CHMExternalFontManager(fs::path documents, base::Bundle bundle)
    : documents_(std::move(documents)), bundle_(std::move(bundle)) {}

std::int64_t CHMExternalFontManager::cssWeightByTraitWeight(double traitWeight) {
  static constexpr struct {
    double from, to;
    std::int64_t weight;
  } kRows[] = {{-1.0, -0.7, 100}, {-0.7, -0.45, 200}, {-0.45, -0.1, 300}, {-0.1, 0.1, 400}, {0.1, 0.27, 500},
               {0.27, 0.35, 600}, {0.35, 0.5, 700},   {0.5, 0.6, 800},    {0.6, 1.0, 900}};
  for (const auto& row : kRows) {
    // Ranges share their end points, and the first row wins: −0.7 gives 100 and 0.3 gives 600. A
    // value outside [−1, 1] falls through to 400.
    if (traitWeight >= row.from && traitWeight <= row.to) return row.weight;
  }
  return 400;
}

// Documents' top level ("ttf"/"otf" in any case, hidden files included, sorted by name so the order
// does not depend on the file system), then the bundle's "otf" and "ttf" files.
std::vector<fs::path> CHMExternalFontManager::fontFiles() const {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(documents_, ec), end; !ec && it != end; it.increment(ec)) {
    std::string extension = base::lowercased(it->path().extension().string());
    if (extension == ".ttf" || extension == ".otf") files.push_back(it->path());
  }
  // Only the Documents files are sorted; bundle files are appended after them.
  std::sort(files.begin(), files.end());
  for (const char* type : {"otf", "ttf"}) {
    for (auto& file : bundle_.pathsForResourcesOfType(type)) files.push_back(std::move(file));
  }
  return files;
}

const std::map<std::string, std::vector<CHMExternalFont>>& CHMExternalFontManager::externalFonts() {
  // The scan runs once per manager, so files added to Documents later are not seen by this
  // instance.
  std::call_once(built_, [this] {
    for (const auto& file : fontFiles()) {
      auto face = ui::Font::faceOfFile(file);
      // Files that yield no face, or a face without a PostScript name, are skipped.
      if (!face || face->postScriptName.empty()) continue;
      // Faces of one family keep the order of fontFiles().
      externalFonts_[face->familyName].push_back(
          {base::URL::fileURLWithPath(file.string()), cssWeightByTraitWeight(face->weight),
           face->italic ? "italic" : "normal"});
    }
  });
  return externalFonts_;
}

std::string CHMExternalFontManager::cssFontFacesForFontFamilyName(std::string_view familyName) {
  const auto& fonts = externalFonts();
  auto it = fonts.find(std::string(familyName));
  // An unknown family yields an empty string, so no rule is written.
  if (it == fonts.end()) return {};
  std::string rules;
  for (const auto& font : it->second) {
    // The family name is escaped as a CSS string, and the file URL is wrapped as an asset URL for
    // the web view to serve.
    rules += base::stringWithFormat(kFontFaceRule, {cssStringLiteral(familyName),
                                                    CHMEmbededAssetManager::assetURLStringForFileURL(font.fileURL),
                                                    font.cssWeight, font.cssStyle});
  }
  return rules;
}
