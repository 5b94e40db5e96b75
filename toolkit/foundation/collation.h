#pragma once
// Sections of an alphabetical index in the current locale, as lists group their rows.
#include <string>
#include <string_view>
#include <vector>

// The section titles in order: the locale's letters, then "#" for everything else.
const std::vector<std::string>& wpj_collationSectionTitles();
// The index of the section into which the string sorts.
std::size_t wpj_collationSectionIndex(std::string_view s);
// The title of that section.
std::string wpj_collationTitle(std::string_view s);
