/*
 * Checks the font layer against real DejaVu files and against copies rewritten by writeFontVariant
 * with a changed family, weight class, italic angle or symbol encoding. faceOfFile reads a file's
 * names and traits without installing it. registerFontFiles adds files to this process so that
 * familyNames and fontWithName can find them, and the resulting Font measures glyph advances and
 * says whether it can draw a string. A registered family stays for the rest of the process, so
 * each test that registers one uses a family name of its own.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/ui/font.h"
#include "tests/support/font_variant.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using testing_support::dejaVuFont;
using testing_support::FontVariant;
using testing_support::writeFontVariant;
using ui::Font;

TEST(Font, ReadsFamilyNameAndTraitsOfAFile) {
  auto regular = Font::faceOfFile(dejaVuFont("DejaVuSans.ttf"));
  ASSERT_TRUE(regular);
  EXPECT_EQ(regular->familyName, "DejaVu Sans");
  EXPECT_EQ(regular->postScriptName, "DejaVuSans");
  EXPECT_EQ(regular->weight, 0.0f);
  EXPECT_FALSE(regular->italic);

  auto bold = Font::faceOfFile(dejaVuFont("DejaVuSansMono-Bold.ttf"));
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->familyName, "DejaVu Sans Mono");
  // The bold face reads back as 0.4, the trait the table below gives for weight class 700.
  EXPECT_EQ(bold->weight, 0.4f);

  testing_support::TempDir dir;
  writeFontVariant(dejaVuFont("DejaVuSans.ttf"), dir.path() / "light-italic.ttf",
                   FontVariant{.family = "Variant Family", .weightClass = 300, .italicAngle = -12});
  auto variant = Font::faceOfFile(dir.path() / "light-italic.ttf");
  ASSERT_TRUE(variant);
  EXPECT_EQ(variant->familyName, "Variant Family");
  // Weight class 300 falls in the band that maps to -0.4, and the variant written with an italic
  // angle reads back as italic.
  EXPECT_EQ(variant->weight, -0.4f);
  EXPECT_TRUE(variant->italic);

  std::ofstream(dir.path() / "text.ttf") << "not a font";
  // Neither a file that is not a font nor a missing file yields a face.
  EXPECT_FALSE(Font::faceOfFile(dir.path() / "text.ttf"));
  EXPECT_FALSE(Font::faceOfFile(dir.path() / "missing.ttf"));
}

TEST(Font, WeightClassBandsMapToTraits) {
  // Band edges are checked on both sides: 149 still maps to -0.8 while 150 maps to -0.6, 1000
  // reads like 900, and weight class 0 maps to 0 as 400 does.
  const std::pair<unsigned, float> cases[] = {
      {1, -0.8f},   {100, -0.8f}, {149, -0.8f}, {150, -0.6f}, {200, -0.6f}, {300, -0.4f},
      {349, -0.4f}, {400, 0.0f},  {500, 0.23f}, {600, 0.3f},  {700, 0.4f},  {800, 0.56f},
      {900, 0.62f}, {1000, 0.62f}, {0, 0.0f},
  };
  for (auto [weightClass, trait] : cases) EXPECT_EQ(ui::weightTraitForWeightClass(weightClass), trait) << weightClass;
}

TEST(Font, RegisteredFilesAddTheirFamiliesToThisProcess) {
  testing_support::TempDir dir;
  fs::path file = dir.path() / "registered.ttf";
  writeFontVariant(dejaVuFont("DejaVuSans.ttf"), file, FontVariant{.family = "Tomelet Registered Family"});
  // The family name belongs to this test alone, so it is absent until the file is registered.
  EXPECT_FALSE(Font::familyNames().contains("Tomelet Registered Family"));
  EXPECT_FALSE(Font::fontWithName("Tomelet Registered Family"));

  EXPECT_TRUE(Font::registerFontFiles({file}));
  EXPECT_TRUE(Font::familyNames().contains("Tomelet Registered Family"));
  auto font = Font::fontWithName("Tomelet Registered Family", 20);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->familyName(), "Tomelet Registered Family");
  EXPECT_EQ(font->pointSize(), 20);

  EXPECT_FALSE(Font::registerFontFiles({dir.path() / "missing.ttf"}));
}

TEST(Font, FindsFontsByPostScriptOrFamilyNameAndMeasuresGlyphs) {
  auto mono = Font::fontWithName("DejaVuSansMono");
  ASSERT_TRUE(mono);
  EXPECT_EQ(mono->familyName(), "DejaVu Sans Mono");
  // With no size given the font takes kDefaultPointSize; the expected advance below assumes it is
  // 12 points.
  EXPECT_EQ(mono->pointSize(), Font::kDefaultPointSize);
  // Worked: 'A' advances 12 × 1233 / 2048, about 7.22 points.
  auto a = mono->advanceForCharacter(U'A');
  ASSERT_TRUE(a);
  EXPECT_NEAR(*a, 12 * 1233.0 / 2048, 1e-9);  // DejaVu Sans Mono advances are 1233 units of 2048
  // A monospaced face gives 'i' the same advance as 'A', while the proportional face below gives
  // them different ones.
  EXPECT_EQ(mono->advanceForCharacter(U'i'), a);
  EXPECT_FALSE(mono->advanceForCharacter(U'\uE000'));  // private use: no glyph

  auto sans = Font::fontWithName("DejaVu Sans");
  ASSERT_TRUE(sans);
  EXPECT_EQ(sans->fontName(), "DejaVuSans");  // the regular face of the family
  EXPECT_NE(sans->advanceForCharacter(U'A'), sans->advanceForCharacter(U'i'));

  EXPECT_FALSE(Font::fontWithName("No Such Font Family"));
  EXPECT_FALSE(Font::fontWithName(""));
}

TEST(Font, FamiliesAreFoundAsFontconfigComparesThemAndGenericsAsTheDesktopFillsThem) {
  EXPECT_EQ(Font::installedFamilyName("DejaVu Sans Mono"), "DejaVu Sans Mono");
  EXPECT_EQ(Font::installedFamilyName("dejavusans mono"), "DejaVu Sans Mono");  // case and blanks do not count
  EXPECT_FALSE(Font::installedFamilyName("No Such Font Family"));
  EXPECT_FALSE(Font::installedFamilyName("DejaVu"));  // no family by a part of its name
  EXPECT_FALSE(Font::installedFamilyName(""));

  // A generic name is not a family, but the desktop draws it in an installed one.
  EXPECT_FALSE(Font::installedFamilyName("serif"));
  // For each generic name, genericFamilyName returns the family the desktop fills it with, and
  // that family must itself resolve as installed.
  for (const char* generic : {"serif", "monospace"}) {
    std::string family = Font::genericFamilyName(generic);
    EXPECT_TRUE(Font::installedFamilyName(family)) << generic << ": " << family;
  }
}

TEST(Font, ASymbolFontOrAMissingGlyphDrawsNoText) {
  testing_support::TempDir dir;
  // Symbols at codes of their own, or in the letters' places of a Unicode table.
  for (const auto& variant : {FontVariant{.family = "Tomelet Symbol Codes", .symbolEncoded = true},
                              FontVariant{.family = "Tomelet Symbol Letters", .symbolsForLetters = true}}) {
    SCOPED_TRACE(*variant.family);
    const auto file = dir.path() / (*variant.family + ".ttf");
    writeFontVariant(dejaVuFont("DejaVuSans.ttf"), file, variant);
    // Each symbol variant is registered under its own family so fontWithName can find it, and
    // drawsText is then asked about ordinary letters.
    ASSERT_TRUE(Font::registerFontFiles({file}));
    auto symbols = Font::fontWithName(*variant.family);
    ASSERT_TRUE(symbols);
    EXPECT_FALSE(symbols->drawsText(*variant.family));
  }

  auto sans = Font::fontWithName("DejaVu Sans");
  ASSERT_TRUE(sans);
  EXPECT_TRUE(sans->drawsText("DejaVu Sans \u00e9\u0436"));  // Latin, accented and Cyrillic
  // An empty string needs no glyphs, so drawsText accepts it.
  EXPECT_TRUE(sans->drawsText(""));
  EXPECT_FALSE(sans->drawsText("\u6587\u5b57"));  // no Han glyphs
  EXPECT_FALSE(sans->drawsText("ab\xff"));         // not UTF-8
}

TEST(Font, PreferredBodySizeIsSeventeenUnlessTheDesktopScalesText) {
  ::setenv("GSETTINGS_BACKEND", "memory", 1);  // the schema's defaults, not this machine's settings
  EXPECT_EQ(Font::preferredBodyFontSize(), 17.0);
  Font::setPreferredBodyFontSizeForTesting(21.0);
  EXPECT_EQ(Font::preferredBodyFontSize(), 21.0);
  // Clearing the override restores the desktop-derived size, so later tests are unaffected.
  Font::setPreferredBodyFontSizeForTesting(std::nullopt);
}
