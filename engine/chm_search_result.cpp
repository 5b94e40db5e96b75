#include "engine/chm_search_result.h"

#include "engine/chm_document.h"
#include "engine/search_summary.h"
#include "platform/base/strings.h"

std::optional<std::vector<CHMSearchResult>> CHMSearchResult::resultsBySearchingTerm(std::string_view term,
                                                                                  CHMDocument& document,
                                                                                  std::string_view path) {
  return resultsBySearchingTerm(CHMTermMatcher(term), term, document, path);
}

std::optional<std::vector<CHMSearchResult>> CHMSearchResult::resultsBySearchingTerm(const CHMTermMatcher& matcher,
                                                                                  std::string_view term,
                                                                                  CHMDocument& document,
                                                                                  std::string_view path) {
  auto text = document.plainTextForHTMLAtObjectPath(path);
  if (!text) return std::nullopt;
  return resultsInText(matcher, term, *text);
}

std::optional<std::vector<CHMSearchResult>> CHMSearchResult::resultsInText(const CHMTermMatcher& matcher,
                                                                         std::string_view term, const std::string& text) {
  if (text.empty()) return std::nullopt;
  // Most pages are ASCII: they are searched as they stand and converted only when they hold a hit.
  const bool ascii = CHMIsASCII(text);
  std::u16string units;
  if (!ascii) units = base::toUTF16(text);
  std::vector<CHMRange> ranges = ascii ? matcher.rangesInASCII(text) : matcher.rangesIn(units);
  if (ranges.empty()) return std::nullopt;
  if (ascii) units.assign(text.begin(), text.end());
  std::vector<CHMSearchResult> results;
  results.reserve(ranges.size());
  for (CHMRange range : ranges) {
    CHMSearchResult result;
    result.term = std::string(term);
    result.summary = summaryForTermRange(range, units, &result.termRangeInSummary);
    results.push_back(std::move(result));
  }
  return results;
}

std::string CHMSearchResult::summaryForTermRange(CHMRange termRange, std::u16string_view wholeText,
                                                 CHMRange* termRangeInSummary) {
  return base::fromUTF16(CHMSummaryForTermRange(termRange, wholeText, termRangeInSummary));
}
