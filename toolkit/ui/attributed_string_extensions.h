#pragma once
// Search marks in list rows: the text with the system yellow behind every match of a search text.
#include <string_view>

#include "platform/ui/attributed_string.h"

// A copy of the text with the system yellow behind every match of `term` (ignoring case, canonically
// equivalent text equal, matches never overlapping, each search resuming right after a match); an
// empty term marks nothing.
ui::AttributedString wpj_attributedStringMarkingMatches(const ui::AttributedString& text, std::string_view term);
