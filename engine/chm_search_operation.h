#pragma once
// The whole-book search: searches the current document's spine page by page, from a given index,
// and reports the hits so far on the main queue while it runs. Its progress is kept in the
// document's lastSearchInfo, so a later search continues where this one stopped.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/chm_search_result.h"
#include "platform/dispatch/operation.h"

class CHMDocument;
class CHMPageSearchPipeline;

inline constexpr const char* kCHMSearchQueueName = "CHMSearchQueue";

// Reports: (groups so far, false) after each page with hits; (groups, true) after the last page;
// (null, true) when cancelled; (empty list, true) for a book without pages.
using CHMSearchingHandler = std::function<void(CHMSharedSearchResultGroups results, bool finished)>;

class CHMSearchOperation : public dispatch::Operation {
 public:
  // Main thread: the results start from the current document's recorded ones.
  static std::shared_ptr<CHMSearchOperation> init();
  // The serial queue searches run on, one at a time.
  static std::shared_ptr<dispatch::OperationQueue> makeSearchQueue();

  const std::string& searchTerm() const { return searchTerm_; }
  void setSearchTerm(std::string term) { searchTerm_ = std::move(term); }
  std::int64_t searchFromTOCIndex() const { return searchFromTOCIndex_; }
  void setSearchFromTOCIndex(std::int64_t index) { searchFromTOCIndex_ = index; }
  const CHMSearchingHandler& searchingHandler() const { return searchingHandler_; }
  void setSearchingHandler(CHMSearchingHandler handler) { searchingHandler_ = std::move(handler); }

  void main() override;
  ~CHMSearchOperation() override;

 protected:
  CHMSearchOperation();
  // The results of spine page `index`; none when it has no hit.
  virtual std::optional<std::vector<CHMSearchResult>> searchPage(std::size_t index);

 private:
  // Issued in order on the main queue.
  void report(const std::shared_ptr<CHMDocument>& document, CHMSharedSearchResultGroups results, bool finished,
              bool clearRecord);
  CHMSharedSearchResultGroups snapshot() const;

  std::unique_ptr<CHMPageSearchPipeline> pipeline_;
  CHMSearchResultGroups results_;
  std::string searchTerm_;
  std::int64_t searchFromTOCIndex_ = 0;
  CHMSearchingHandler searchingHandler_;
};
