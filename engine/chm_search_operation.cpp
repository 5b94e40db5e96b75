/*
 * Runs the whole-book search as a queued operation. main takes the current document's spine and
 * starts a page search pipeline that works ahead of the loop. It walks the pages from the start
 * index and appends a group for each page with hits. Every change to the document's search record
 * and every handler call is posted to the main queue, so they run there in the order issued. Each
 * report gets a snapshot of results_, never the list the loop keeps growing.
 */
#include "engine/chm_search_operation.h"

#include "engine/chm_document.h"
#include "engine/page_search_pipeline.h"

namespace {

// Pages searched at once: parsing dominates, and reads stay one at a time in the document.
constexpr std::size_t kPagesSearchedAhead = 8;

// Posted asynchronously, so the record and the handler are touched on the main queue, not on the
// searching thread.
void onMain(dispatch::Task task) { dispatch::Queue::main().async(std::move(task)); }

}  // namespace

std::shared_ptr<CHMSearchOperation> CHMSearchOperation::init() {
  std::shared_ptr<CHMSearchOperation> operation(new CHMSearchOperation);
  if (auto document = CHMDocument::currentDocument())
    if (auto info = document->lastSearchInfo(); info && info->searchResult) operation->results_ = *info->searchResult;
  return operation;
}

std::shared_ptr<dispatch::OperationQueue> CHMSearchOperation::makeSearchQueue() {
  auto queue = dispatch::OperationQueue::create(kCHMSearchQueueName);
  queue->setMaxConcurrentOperationCount(1);
  return queue;
}

CHMSharedSearchResultGroups CHMSearchOperation::snapshot() const {
  // Copies the list of pointers, so a later push_back in main cannot change a report already
  // posted.
  return std::make_shared<const CHMSearchResultGroups>(results_);
}

void CHMSearchOperation::report(const std::shared_ptr<CHMDocument>& document, CHMSharedSearchResultGroups results,
                                bool finished, bool clearRecord) {
  // The handler is captured now, so a later setSearchingHandler does not change a report already
  // queued.
  onMain([document, results = std::move(results), finished, clearRecord, handler = searchingHandler_] {
    if (clearRecord && document) document->setLastSearchInfo(nullptr);
    if (handler) handler(results, finished);
  });
}

CHMSearchOperation::CHMSearchOperation() = default;
CHMSearchOperation::~CHMSearchOperation() = default;

std::optional<std::vector<CHMSearchResult>> CHMSearchOperation::searchPage(std::size_t index) {
  return pipeline_->take(index);
}

void CHMSearchOperation::main() {
  std::shared_ptr<CHMDocument> document = CHMDocument::currentDocument();
  if (isCancelled()) return report(document, nullptr, true, true);
  if (document) {
    onMain([document, term = searchTerm_] {
      // An existing record is kept, so a continued search updates its results and index rather
      // than replacing them.
      if (document->lastSearchInfo()) return;
      auto info = std::make_shared<CHMSearchInfo>();
      info->searchTerm = term;
      document->setLastSearchInfo(std::move(info));
    });
  }
  const std::vector<std::string> noPages;
  // Having no document or no spine counts as a book without pages.
  const std::vector<std::string>& spine = document && document->spine() ? *document->spine() : noPages;
  if (spine.empty()) return report(document, std::make_shared<const CHMSearchResultGroups>(), true, true);

  pipeline_ = std::make_unique<CHMPageSearchPipeline>(document, searchTerm_, spine, kPagesSearchedAhead);
  // A negative start is taken as 0. A start at or past the spine's size runs no loop and goes
  // straight to the final report.
  const std::size_t first = searchFromTOCIndex_ < 0 ? 0 : static_cast<std::size_t>(searchFromTOCIndex_);
  for (std::size_t k = first; k < spine.size(); ++k) {
    if (isCancelled()) {
      pipeline_.reset();
      return report(document, nullptr, true, true);
    }
    const std::string& path = spine[k];
    if (auto results = searchPage(k)) {
      auto group = std::make_shared<CHMSearchResultGroup>();
      if (auto item = document->TOCItemAtRelativePath(path); item && item->title()) group->title = *item->title();
      group->path = path;
      group->contents = std::move(*results);
      results_.push_back(std::move(group));
      auto copy = snapshot();
      onMain([document, copy] {
        if (auto info = document->lastSearchInfo()) info->searchResult = copy;
      });
      report(document, copy, false, false);
    }
    // Recorded after each page, with or without hits, so a later search can resume after it.
    onMain([document, k] {
      if (auto info = document->lastSearchInfo()) info->lastSearchedTOCIndex = static_cast<std::int64_t>(k);
    });
  }
  pipeline_.reset();
  // Also when the search started past the last page: the panel waits for this report.
  report(document, snapshot(), true, false);
}
