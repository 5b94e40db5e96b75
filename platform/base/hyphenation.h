#pragma once
// The languages text can be hyphenated in: those with a dictionary installed where the web engine
// reads them (the "hyph_<locale>.dic" files of the hyphen packages), and the names people know them by.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// The folder of the dictionaries: /usr/share/hyphen, unless a test fixed another.
std::filesystem::path hyphenationDictionaryFolder();
// None: back to the installed one.
void setHyphenationDictionaryFolderForTesting(std::optional<std::filesystem::path> folder);

// The language codes that have a dictionary ("de" for "hyph_de_CH.dic"), lower-cased, each once, in
// byte order; empty when the folder cannot be read.
std::vector<std::string> hyphenationLanguages();

// The name of a locale ("en", "de_CH") in the user's language (as collation takes it) from ICU; the
// identifier itself when ICU has no name for it.
std::string localeDisplayName(std::string_view identifier);

}  // namespace base
