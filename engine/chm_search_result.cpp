/*
 * Finds a term's matches in one page and gives each one a summary. The page's plain text comes
 * from the document, and the finder gives the match ranges. Each range is passed, with the UTF-16
 * form of the text, to the summary builder.
 */
#include "engine/chm_search_result.h"

#include "engine/chm_document.h"
#include "engine/search_summary.h"
#include "platform/base/strings.h"

std::optional<std::vector<CHMSearchResult>> CHMSearchResult::resultsBySearchingTerm(std::string_view term,
                                                                                  CHMDocument& document,
                                                                                  std::string_view path) {
  // Builds a new finder on each call; the overload that takes a finder lets one be reused.
  return resultsBySearchingTerm(base::TextFinder(term), term, document, path);
}

std::optional<std::vector<CHMSearchResult>> CHMSearchResult::resultsBySearchingTerm(const base::TextFinder& matcher,
                                                                                  std::string_view term,
                                                                                  CHMDocument& document,
                                                                                  std::string_view path) {
  auto text = document.plainTextForHTMLAtObjectPath(path);
  // A page with no plain text gives none, the same answer as a page with no match.
  if (!text) return std::nullopt;
  return resultsInText(matcher, term, *text);
}

std::optional<std::vector<CHMSearchResult>> CHMSearchResult::resultsInText(const base::TextFinder& matcher,
                                                                         std::string_view term, const std::string& text) {
  // Most pages are searched as they stand; only a page with hits is converted, for its summaries.
  std::vector<base::Range> ranges = matcher.rangesIn(std::string_view(text));
  if (ranges.empty()) return std::nullopt;
  // Converted once per page, and every summary on the page is cut from this same UTF-16 text.
  const std::u16string units = base::toUTF16(text);
  std::vector<CHMSearchResult> results;
  results.reserve(ranges.size());
  for (base::Range range : ranges) {
    CHMSearchResult result;
    result.term = std::string(term);
    result.summary = summaryForTermRange(range, units, &result.termRangeInSummary);
    results.push_back(std::move(result));
  }
  return results;
}

std::string CHMSearchResult::summaryForTermRange(base::Range termRange, std::u16string_view wholeText,
                                                 base::Range* termRangeInSummary) {
  // The summary is built in UTF-16 and converted back. termRangeInSummary stays in the UTF-16
  // units of the summary.
  return base::fromUTF16(CHMSummaryForTermRange(termRange, wholeText, termRangeInSummary));
}
