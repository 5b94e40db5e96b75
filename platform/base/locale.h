#pragma once
// The user's language preferences, read the way a Linux desktop states them.
#include <string>
#include <vector>

namespace base {

// BCP 47 tags in order of preference: $LANGUAGE's list, then the locale of LC_ALL, LC_MESSAGES or LANG;
// "en" when nothing is set (or only "C"/"POSIX").
std::vector<std::string> preferredLanguages();

}  // namespace base
