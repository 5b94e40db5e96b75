/*
 * Tests that the hyphenation languages come from dictionary file names in a folder that can be
 * swapped for testing, and that locale names follow the user's language. Language sets LANGUAGE
 * for a scope so that name lookups are made in that language.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/base/hyphenation.h"
#include "tests/support/temp_home.h"

namespace {

// The user's language for the length of a test.
struct Language {
  // LC_ALL is cleared so that only LANGUAGE selects the language during the test.
  explicit Language(const char* tag) {
    ::setenv("LANGUAGE", tag, 1);
    ::unsetenv("LC_ALL");
  }
  // On exit LANGUAGE is unset rather than restored to an earlier value.
  ~Language() { ::unsetenv("LANGUAGE"); }
};

}  // namespace

TEST(Hyphenation, LanguagesAreTheInstalledDictionariesLanguages) {
  testing_support::TempDir folder;
  // Only names of the form hyph_<tag>.dic count. The language is the part before the first "_" or
  // "-", lowercased, with duplicates merged and sorted. For example, hyph_EN_GB.dic and
  // hyph_en_Latn_US.dic both give "en", and hyph_.dic gives nothing.
  for (const char* name : {"hyph_de_CH.dic", "hyph_de.dic", "hyph_en_Latn_US.dic", "hyph_EN_GB.dic", "hyph_sr-Latn.dic",
                           "hyph_haw.dic", "hyph_.dic", "hyph_fr.txt", "README.dic", "hyph_pt_PT.dic.bak"})
    std::ofstream(folder.path() / name) << "x";
  base::setHyphenationDictionaryFolderForTesting(folder.path());
  EXPECT_EQ(base::hyphenationLanguages(), (std::vector<std::string>{"de", "en", "haw", "sr"}));

  base::setHyphenationDictionaryFolderForTesting(folder.path() / "missing");
  EXPECT_TRUE(base::hyphenationLanguages().empty());
  // nullopt drops the testing folder and restores the system default.
  base::setHyphenationDictionaryFolderForTesting(std::nullopt);
  EXPECT_EQ(base::hyphenationDictionaryFolder(), "/usr/share/hyphen");
}

TEST(Hyphenation, LanguageNamesAreInTheUsersLanguage) {
  {
    // The inner block makes english unset LANGUAGE before french sets it.
    Language english("en_GB");
    EXPECT_EQ(base::localeDisplayName("de"), "German");
    EXPECT_EQ(base::localeDisplayName("pt_PT"), "Portuguese (Portugal)");
  }
  Language french("fr");
  EXPECT_EQ(base::localeDisplayName("de"), "allemand");
  // A code ICU has no name for reads as itself.
  EXPECT_EQ(base::localeDisplayName("qq"), "qq");
}
