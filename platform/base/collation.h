#pragma once
// The one set-up of ICU collation that sorted lists and their sections share: the user's first
// preferred language (as base::preferredLanguages reads it), numbers compared by value
// ("Part 2" before "Part 10").
#include <unicode/coll.h>
#include <unicode/locid.h>

#include <memory>
#include <string_view>

namespace base {

// The locale text is collated in; the root locale when the language is not one ICU knows.
icu::Locale collationLocale();

// A new collator for that locale; null when ICU cannot make one. A collator must not be used by
// two threads at once: keep one per thread.
std::unique_ptr<icu::Collator> makeLocalizedCollator();

// The order of two texts in that locale ignoring case (negative, 0, positive), letter by letter (no
// number comparison). Any thread.
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);

}  // namespace base
