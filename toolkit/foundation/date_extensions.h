#pragma once
#include <string>

#include "platform/base/date.h"

#include <unicode/datefmt.h>

// The date as short relative date ("Today", "Yesterday", …) and short time, in the user's first
// preferred language, from a formatter cached per thread.
std::string wpj_stringFromDate(base::Date date);
// The calling thread's formatter, created on first use and kept for the thread's life.
icu::DateFormat& wpj_cachedFormatter();
