#pragma once
// The Reader's user-visible texts: looked up in the main bundle's string table by their English text.
#include <string>
#include <string_view>

#include "platform/base/bundle.h"
#include "platform/base/localized_strings.h"

inline std::string CHMLocalizedString(std::string_view english) {
  return base::localizedString(base::Bundle::mainBundle(), english);
}
