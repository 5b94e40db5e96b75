#pragma once
// The hits of a whole-book search: one CHMSearchResult per match, one CHMSearchResultGroup per page
// with hits, and the search record a document keeps between searches.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/text_find.h"
#include "platform/base/index_path.h"

class CHMDocument;

struct CHMSearchResult {
  std::string term;          // the searched term, not the text found
  std::string summary;       // the text around the match, "…" where it is cut
  base::Range termRangeInSummary;  // in UTF-16 units of `summary`

  // The page's matches in text order; none when the page has no text or no match.
  static std::optional<std::vector<CHMSearchResult>> resultsBySearchingTerm(std::string_view term, CHMDocument& document,
                                                                            std::string_view path);
  static std::optional<std::vector<CHMSearchResult>> resultsBySearchingTerm(const base::TextFinder& matcher,
                                                                            std::string_view term,
                                                                            CHMDocument& document, std::string_view path);
  // The matches in a page's text.
  static std::optional<std::vector<CHMSearchResult>> resultsInText(const base::TextFinder& matcher, std::string_view term,
                                                                   const std::string& text);
  static std::string summaryForTermRange(base::Range termRange, std::u16string_view wholeText, base::Range* termRangeInSummary);
};

struct CHMSearchResultGroup {
  std::string title;  // the page's contents title, or empty
  std::string path;   // the spine entry
  std::vector<CHMSearchResult> contents;
};

// Groups never change once made, so a list of them is shared between the search, its reports and
// the record; each report holds its own list of pointers to the same groups.
using CHMSearchResultGroups = std::vector<std::shared_ptr<const CHMSearchResultGroup>>;
using CHMSharedSearchResultGroups = std::shared_ptr<const CHMSearchResultGroups>;

// The document's search record (`lastSearchInfo`), read and written on the main thread only.
struct CHMSearchInfo {
  std::optional<std::string> searchTerm;
  CHMSharedSearchResultGroups searchResult;
  std::optional<std::int64_t> lastSearchedTOCIndex;
  std::optional<base::IndexPath> firstVisibleIndexPath;  // kept by the search panel
};
