#pragma once
// The toolkit's font helpers: the user's own font files, and telling monospaced fonts apart.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/font.h"

// Registers the "ttf" and "otf" files (extension in any case) of the top level of Documents for this
// process and answers the family names this added, in no particular order: empty when the files
// only added faces to known families or none could be registered, none when there are no such files.
std::optional<std::vector<std::string>> wpj_registerUserFonts();

// True when the font, created by its name at the default size, has glyphs for "A" and "i" with equal,
// non-zero advances.
bool wpj_isMonospace(const ui::Font& font);
