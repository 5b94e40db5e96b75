#pragma once
// The short text shown for a search hit: the match with up to 20 characters either side, cut to the
// match's own line, trimmed, and marked with "…" where it is cut. Positions are UTF-16 units.
#include <string>
#include <string_view>

#include "platform/base/text_find.h"

// `termRangeInSummary` (may be null) receives where the match stands in the summary.
std::u16string CHMSummaryForTermRange(base::Range termRange, std::u16string_view wholeText, base::Range* termRangeInSummary);
