/*
 * Lists the hyphenation dictionaries in a folder that tests may replace, reducing their file names
 * to language codes, and names locales through ICU in the collation locale's language.
 */
#include "platform/base/hyphenation.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <set>
#include <system_error>

#include "platform/base/collation.h"
#include "platform/base/strings.h"

namespace base {

namespace {
std::optional<std::filesystem::path>& fixedFolder() {
  // The override lives for the whole process; left unset, the installed folder is used.
  static std::optional<std::filesystem::path> folder;
  return folder;
}
}  // namespace

std::filesystem::path hyphenationDictionaryFolder() { return fixedFolder().value_or("/usr/share/hyphen"); }

void setHyphenationDictionaryFolderForTesting(std::optional<std::filesystem::path> folder) { fixedFolder() = std::move(folder); }

std::vector<std::string> hyphenationLanguages() {
  constexpr std::string_view kPrefix = "hyph_", kSuffix = ".dic";
  std::set<std::string> languages;
  std::error_code ec;
  // The error_code overload ends the loop with nothing found, instead of throwing, when the folder
  // is missing or unreadable.
  for (const auto& entry : std::filesystem::directory_iterator(hyphenationDictionaryFolder(), ec)) {
    const std::string name = entry.path().filename().string();
    // The name must be longer than prefix and suffix together, so "hyph_.dic" is skipped.
    if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) continue;
    std::string_view locale(name);
    locale = locale.substr(kPrefix.size(), locale.size() - kPrefix.size() - kSuffix.size());
    // The code is the text before the first "_" or "-": "hyph_pt_BR.dic" gives "pt". Lower-casing
    // and the set make "DE" and "de" count once.
    std::string language = lowercased(locale.substr(0, locale.find_first_of("_-")));
    if (!language.empty()) languages.insert(std::move(language));
  }
  return {languages.begin(), languages.end()};
}

std::string localeDisplayName(std::string_view identifier) {
  // Copied into a string to get the terminating NUL the constructor needs.
  icu::Locale locale(std::string(identifier).c_str());
  icu::UnicodeString name;
  locale.getDisplayName(collationLocale(), name);
  std::string utf8;
  name.toUTF8String(utf8);
  // ICU answers an unknown code with the code itself; an empty answer means none at all.
  return utf8.empty() ? std::string(identifier) : utf8;
}

}  // namespace base
