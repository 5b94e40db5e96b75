#pragma once
// Localized strings with the English text as key. A bundle keeps one table per language as
// "<language>.lproj/<table>.strings.json", a JSON object of key to text; a key missing from every
// table of the user's languages reads as the key itself.
#include <string>
#include <string_view>

#include "platform/base/bundle.h"

namespace base {

std::string localizedString(const Bundle& bundle, std::string_view key, std::string_view table = "Localizable");

}  // namespace base
