/*
 * Tests for registering font files from the user's Documents folder and for the monospace check.
 * Each registration test works in a fresh TempHome, where writeFontVariant writes a copy of a
 * bundled font under a new family name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/support/font_variant.h"
#include "tests/support/temp_home.h"
#include "toolkit/ui/font_extensions.h"

namespace fs = std::filesystem;
using testing_support::dejaVuFont;
using testing_support::FontVariant;
using testing_support::writeFontVariant;

// Only font files directly in Documents count: the one in a subfolder is not registered, and a
// text file is ignored. With no font files, the result is nullopt rather than an empty list.
TEST(RegisterUserFonts, NoFontFilesInDocumentsRegistersNothing) {
  testing_support::TempHome home;
  std::ofstream(home.documents() / "notes.txt") << "x";
  fs::create_directories(home.documents() / "fonts");
  writeFontVariant(dejaVuFont("DejaVuSans.ttf"), home.documents() / "fonts" / "deep.ttf",
                   FontVariant{.family = "Tomelet Nested Family"});
  EXPECT_EQ(wpj_registerUserFonts(), std::nullopt);
  EXPECT_FALSE(ui::Font::familyNames().contains("Tomelet Nested Family"));
}

// Upper-case extensions and hidden files are picked up. A family the system already has and an
// unreadable file are left out of the answer.
TEST(RegisterUserFonts, AnswersTheNewFamiliesOnce) {
  testing_support::TempHome home;
  fs::path docs = home.documents();
  writeFontVariant(dejaVuFont("DejaVuSans.ttf"), docs / "Upper.TTF", FontVariant{.family = "Tomelet User A"});
  writeFontVariant(dejaVuFont("DejaVuSans.ttf"), docs / ".hidden.otf", FontVariant{.family = "Tomelet User B"});
  fs::copy_file(dejaVuFont("DejaVuSerif.ttf"), docs / "known.ttf");  // a family the system has already
  std::ofstream(docs / "broken.ttf") << "not a font";

  auto added = wpj_registerUserFonts();
  ASSERT_TRUE(added);
  std::sort(added->begin(), added->end());
  EXPECT_EQ(*added, (std::vector<std::string>{"Tomelet User A", "Tomelet User B"}));
  // The second call finds the same files already registered and returns an empty list, not
  // nullopt.
  EXPECT_EQ(wpj_registerUserFonts(), std::vector<std::string>{});
}

// The sizes differ, 30 and the default, which should not affect the comparison, since it looks at
// the advances of "A" and "I" within one font.
TEST(IsMonospace, ComparesTheAdvancesOfAAndI) {
  auto mono = ui::Font::fontWithName("DejaVu Sans Mono", 30);
  auto sans = ui::Font::fontWithName("DejaVu Sans");
  ASSERT_TRUE(mono && sans);
  EXPECT_TRUE(wpj_isMonospace(*mono));
  EXPECT_FALSE(wpj_isMonospace(*sans));
}
