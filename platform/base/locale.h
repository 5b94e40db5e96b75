#pragma once
// The user's language preferences, read the way a Linux desktop states them, and what a language
// tag says about its writing.
#include <string>
#include <string_view>
#include <vector>

namespace base {

// BCP 47 tags in order of preference: $LANGUAGE's list, then the locale of LC_ALL, LC_MESSAGES or LANG;
// "en" when nothing is set (or only "C"/"POSIX").
std::vector<std::string> preferredLanguages();

// True when text in the language of a BCP 47 tag runs right to left: the tag's script subtag decides,
// else the script the language is usually written in ("ar", "he", "fa", "ku-Arab" yes; "ku", "ja",
// "ar-Latn" no). "_" is read as "-"; a tag that does not parse is false.
bool isRightToLeftLanguage(std::string_view tag);

}  // namespace base
