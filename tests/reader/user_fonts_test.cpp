/*
 * Checks the external font manager, the preference style sheet and the embedded-asset URL helper.
 * The font manager scans a documents folder and a bundle folder when it is built, groups font
 * faces by family and writes @font-face rules. The preferences turn the chosen body, heading and
 * code fonts into extra CSS that includes those rules. The asset helper wraps a file URL inside an
 * asset URL and reads it back. The local helpers write fonts derived from DejaVu Sans with a
 * chosen family, weight and italic angle, and build the exact rule text expected for one face.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/base/app_paths.h"
#include "reader/embeded_asset_manager.h"
#include "reader/external_font_manager.h"
#include "reader/preferences.h"
#include "tests/support/font_variant.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using testing_support::dejaVuFont;
using testing_support::FontVariant;
using testing_support::writeFontVariant;

namespace {

void makeFont(const fs::path& file, FontVariant variant) {
  // Parent folders are created so fonts can also be placed in nested folders such as "sub".
  fs::create_directories(file.parent_path());
  writeFontVariant(dejaVuFont("DejaVuSans.ttf"), file, variant);
}

// Builds the exact text expected for one face, spacing included. The family is passed already
// quoted and escaped, and the src URL goes through the asset manager just as the manager's own
// output does.
std::string rule(const std::string& family, const fs::path& file, int weight, const char* style) {
  return "        @font-face {          font-family: " + family + ";           src: url(\"" +
         CHMEmbededAssetManager::assetURLStringForFileURL(base::URL::fileURLWithPath(file.string())) +
         "\");           font-weight: " + std::to_string(weight) + ";           font-style: " + style +
         ";         }\n";
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search restarts one character after each match, so overlapping matches count; an empty
  // part counts once per position plus one.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(CHMExternalFontManager, WeightTableTakesTheFirstRowHoldingTheTrait) {
  // A trait in [-1, 1] maps to the weight of the first row whose bound holds it, for example -0.7
  // gives 100 and -0.69 gives 200. Values outside that range, such as 1.01 and -1.5, and NaN give
  // 400.
  const std::pair<double, std::int64_t> cases[] = {
      {-1.0, 100}, {-0.8, 100}, {-0.7, 100}, {-0.69, 200}, {-0.45, 200}, {-0.4, 300}, {-0.1, 300},
      {0.0, 400},  {0.1, 400},  {0.23, 500}, {0.27, 500},  {0.3, 600},   {0.35, 600}, {0.4, 700},
      {0.5, 700},  {0.56, 800}, {0.6, 800},  {0.62, 900}, {1.0, 900},   {1.01, 400}, {-1.5, 400},
      {std::nan(""), 400},
  };
  for (auto [trait, weight] : cases) EXPECT_EQ(CHMExternalFontManager::cssWeightByTraitWeight(trait), weight) << trait;
  // Traits as fonts give them: single precision, widened.
  for (auto [trait, weight] : {std::pair{0.23f, 500}, {0.3f, 600}, {0.4f, 700}, {-0.4f, 300}, {0.56f, 800}, {0.62f, 900}})
    EXPECT_EQ(CHMExternalFontManager::cssWeightByTraitWeight(trait), weight) << trait;
}

TEST(CHMExternalFontManager, ReadsDocumentsTopLevelThenTheBundleOnce) {
  testing_support::TempDir docs, bundleDir;
  makeFont(docs.path() / "A-regular.TTF", {.family = "Tomelet Face"});
  makeFont(docs.path() / "B-italic.ttf", {.family = "Tomelet Face", .weightClass = 700, .italicAngle = -11});
  makeFont(docs.path() / "sub" / "Nested.ttf", {.family = "Tomelet Nested"});
  makeFont(docs.path() / "Light.otf", {.family = "Tomelet Light", .weightClass = 200});
  std::ofstream(docs.path() / "broken.ttf") << "not a font";
  makeFont(bundleDir.path() / "bundled.ttf", {.family = "Tomelet Face", .weightClass = 100});
  // Several rules are checked here: in documents the extension match ignores case (A-regular.TTF
  // is read), only the top level is read (sub/Nested.ttf is not), and an unreadable file is
  // skipped.
  makeFont(bundleDir.path() / "ignored.TTF", {.family = "Tomelet Ignored"});  // the bundle's extension is exact

  CHMExternalFontManager fonts(docs.path(), base::Bundle(bundleDir.path()));
  const auto& families = fonts.externalFonts();
  // Two families come from the documents folder, "Tomelet Face" and "Tomelet Light"; the bundle's
  // face joins the existing "Tomelet Face" family.
  EXPECT_EQ(families.size(), 2u);
  EXPECT_TRUE(families.contains("Tomelet Light"));
  EXPECT_EQ(families.at("Tomelet Light")[0].cssWeight, 200);

  // Documents faces come first, in file order, then the bundle's. A weight class of 700 gives
  // weight 700, and a negative italic angle gives the italic style.
  EXPECT_EQ(fonts.cssFontFacesForFontFamilyName("Tomelet Face"),
            rule("'Tomelet Face'", docs.path() / "A-regular.TTF", 400, "normal") +
                rule("'Tomelet Face'", docs.path() / "B-italic.ttf", 700, "italic") +
                rule("'Tomelet Face'", bundleDir.path() / "bundled.ttf", 100, "normal"));
  EXPECT_EQ(fonts.cssFontFacesForFontFamilyName("Tomelet Nested"), "");
  // A family installed on the system but without a file in either folder yields no rules.
  EXPECT_EQ(fonts.cssFontFacesForFontFamilyName("DejaVu Sans"), "");  // installed, but no file of ours

  // Files copied in later are seen by the next process only.
  makeFont(docs.path() / "Late.ttf", {.family = "Tomelet Late"});
  // The folders are read once, at construction, so a font added afterwards is not seen.
  EXPECT_EQ(fonts.cssFontFacesForFontFamilyName("Tomelet Late"), "");
}

TEST(CHMExternalFontManager, HostileFamilyAndFileNamesComeOutInert) {
  testing_support::TempDir docs, bundleDir;
  const std::string evil = "Evil\"</style><script>alert('x')</script>\\";
  fs::path file = docs.path() / "A&B (1)'.ttf";
  makeFont(file, {.family = evil});
  CHMExternalFontManager fonts(docs.path(), base::Bundle(bundleDir.path()));

  std::string faces = fonts.cssFontFacesForFontFamilyName(evil);
  // Quotes, angle brackets and backslashes in the family name come out as CSS hex escapes inside a
  // single-quoted string.
  EXPECT_EQ(faces, rule("'Evil\\22 \\3c /style>\\3c script>alert(\\27 x\\27 )\\3c /script>\\5c '", file, 400, "normal"));
  std::string url = faces.substr(faces.find("url(\""));
  // The characters & ' ( and space must not appear raw between url(" and "), which the substring
  // skips by offset 5.
  for (char c : {'&', '\'', '(', ' '}) EXPECT_EQ(url.substr(5, url.find("\")") - 5).find(c), std::string::npos) << c;

  testing_support::TempDir prefs;
  CHMPreferences p(std::make_shared<base::UserDefaults>(prefs.path() / "p.json"));
  p.setBodyFont(evil);
  // A line break and U+2028 in a family name are written as CSS escapes, \a and \2028, each
  // followed by a space.
  p.setHeadingFont(std::string("Line\nBreak\u2028"));
  std::string sheet = CHMPreferences::extraCSSByUserDefaults(false, 17, 1, p, fonts, base::Bundle::mainBundle());
  EXPECT_EQ(sheet.find("</"), std::string::npos);
  EXPECT_EQ(sheet.find("<script"), std::string::npos);
  EXPECT_EQ(sheet.find("\u2028"), std::string::npos);
  EXPECT_NE(sheet.find("font-family:'Line\\a Break\\2028 ',serif"), std::string::npos);
  // Outside url("…") no double quote is left.
  EXPECT_EQ(occurrences(sheet, "\""), 2u);
}

TEST(CHMExternalFontManager, StyleSheetDeclaresEachChosenFamilyOnce) {
  testing_support::TempDir docs, empty, prefs;
  makeFont(docs.path() / "regular.ttf", {.family = "Tomelet Face"});
  makeFont(docs.path() / "italic.ttf", {.family = "Tomelet Face", .italicAngle = -12});
  makeFont(docs.path() / "other.ttf", {.family = "Tomelet Other"});
  CHMExternalFontManager fonts(docs.path(), base::Bundle(empty.path()));
  CHMPreferences p(std::make_shared<base::UserDefaults>(prefs.path() / "p.json"));
  // App defaults are registered so preferences other than the fonts have values when the sheet is
  // built.
  CHMPreferences::setupAppDefaults(p.defaults());
  p.setBodyFont("Tomelet Face");
  p.setHeadingFont("Tomelet Face");
  p.setCodeFont("Tomelet Face");

  // Three settings name the same family, yet its two faces appear once, at the very start of the
  // sheet.
  std::string sheet = CHMPreferences::extraCSSByUserDefaults(false, 17, 1, p, fonts, base::Bundle::mainBundle());
  std::string faces = fonts.cssFontFacesForFontFamilyName("Tomelet Face");
  EXPECT_EQ(occurrences(faces, "@font-face"), 2u);
  EXPECT_EQ(sheet.substr(0, faces.size()), faces);
  EXPECT_EQ(occurrences(sheet, "@font-face"), 2u);

  // A second family adds only its own single face, giving three rules in all.
  p.setCodeFont("Tomelet Other");
  sheet = CHMPreferences::extraCSSByUserDefaults(false, 17, 1, p, fonts, base::Bundle::mainBundle());
  EXPECT_EQ(sheet.substr(0, faces.size()), faces);
  EXPECT_EQ(occurrences(sheet, "@font-face"), 3u);
}

TEST(CHMExternalFontManager, SharedRegistryHasTheBundledPTMono) {
  // shared() returns the same instance each time.
  auto fonts = CHMExternalFontManager::shared();
  EXPECT_EQ(fonts, CHMExternalFontManager::shared());
  const auto& faces = fonts->externalFonts().at("PT Mono");
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0].cssWeight, 400);
  EXPECT_EQ(faces[1].cssWeight, 700);
  EXPECT_EQ(faces[0].cssStyle, "normal");
  // The regular bundled face is listed first and is read from the main bundle's resources.
  EXPECT_EQ(faces[0].fileURL.path(), (base::Bundle::mainBundle().resourcePath() / "PTM55F.ttf").string());
}

TEST(CHMEmbededAssetManager, AssetURLsCarryTheFileURLStrictlyEncoded) {
  auto file = base::URL::fileURLWithPath("/docs/A&B (1)'s=x.ttf");
  std::string asset = CHMEmbededAssetManager::assetURLStringForFileURL(file);
  // The whole file URL is percent-encoded into the url query item, including the % of its
  // already-encoded space, which becomes %2520. Reading it back returns the same URL, and its path
  // decodes to the original name.
  EXPECT_EQ(asset, "tomelet://devided-assets/embeded-asset/?url=file%3A%2F%2F%2Fdocs%2FA%26B%2520%281%29%27s%3Dx.ttf");
  auto url = base::URL::URLWithString(asset);
  ASSERT_TRUE(url);
  EXPECT_TRUE(CHMEmbededAssetManager::isEmbededAssetURL(*url));
  EXPECT_EQ(CHMEmbededAssetManager::fileURLFromAssetURL(*url), file);
  EXPECT_EQ(CHMEmbededAssetManager::fileURLFromAssetURL(*url)->path(), "/docs/A&B (1)'s=x.ttf");
}

TEST(CHMEmbededAssetManager, ReadsTheFirstURLItemOfAnAssetPath) {
  auto parse = [](const char* text) { return base::URL::URLWithString(text).value(); };
  // Only an asset URL whose path is exactly "embeded-asset", with or without a trailing slash,
  // matches; a longer path or another host does not.
  EXPECT_TRUE(CHMEmbededAssetManager::isEmbededAssetURL(parse("tomelet://devided-assets/embeded-asset")));
  EXPECT_FALSE(CHMEmbededAssetManager::isEmbededAssetURL(parse("tomelet://devided-assets/embeded-asset/x")));
  EXPECT_FALSE(CHMEmbededAssetManager::isEmbededAssetURL(parse("tomelet://book/page.htm")));

  // The first item named exactly url wins, other names are ignored, and its value is
  // percent-decoded.
  EXPECT_EQ(CHMEmbededAssetManager::fileURLFromAssetURL(parse("tomelet://h/embeded-asset/?x=1&url=file%3A%2F%2F%2Fa&url=file:///b")),
            base::URL::fileURLWithPath("/a"));
  // A near name, an item with no value, no query at all, or a malformed percent escape each give
  // no file URL.
  EXPECT_FALSE(CHMEmbededAssetManager::fileURLFromAssetURL(parse("tomelet://h/embeded-asset/?urls=file:///a")));
  EXPECT_FALSE(CHMEmbededAssetManager::fileURLFromAssetURL(parse("tomelet://h/embeded-asset/?url")));
  EXPECT_FALSE(CHMEmbededAssetManager::fileURLFromAssetURL(parse("tomelet://h/embeded-asset/")));
  EXPECT_FALSE(CHMEmbededAssetManager::fileURLFromAssetURL(parse("tomelet://h/embeded-asset/?url=%25ZZ")));
}
