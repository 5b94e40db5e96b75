/*
 * Runs a term search over the spine pages just ahead of the reader. take starts pages up to depth
 * ahead through startThrough, running each first on the serial reading queue and then on the
 * global queue. It then waits on a condition variable until that page's results land in the shared
 * done map. Shared is held by a shared_ptr copied into every queued block, so work that has
 * started outlives the pipeline.
 */
#include "engine/page_search_pipeline.h"

#include "engine/chm_document.h"
#include "engine/xml_support.h"
#include "platform/base/mutex.h"
#include "platform/dispatch/queue.h"

struct CHMPageSearchPipeline::Shared {
  std::shared_ptr<CHMDocument> document;
  std::string term;
  base::TextFinder matcher;
  std::vector<std::string> spine;
  dispatch::Queue reading = dispatch::Queue::serial("CHMSearchQueue.read");
  base::Mutex mutex;
  base::ConditionVariable searched;
  // Results by page index, filled from the global queue and drained by take.
  std::map<std::size_t, Results> done GUARDED_BY(mutex);

  Shared(std::shared_ptr<CHMDocument> d, std::string t, std::vector<std::string> s)
      : document(std::move(d)), term(std::move(t)), matcher(term), spine(std::move(s)) {}
};

CHMPageSearchPipeline::CHMPageSearchPipeline(std::shared_ptr<CHMDocument> document, std::string term,
                                             std::vector<std::string> spine, std::size_t depth)
    : shared_(std::make_shared<Shared>(std::move(document), std::move(term), std::move(spine))),
      depth_(depth == 0 ? 1 : depth) {
  CHMEnsureXMLParserInitialized();  // before parses start on several threads
}

CHMPageSearchPipeline::~CHMPageSearchPipeline() = default;

void CHMPageSearchPipeline::startThrough(std::size_t index) {
  // nextToStart_ is used only by take and startThrough, never by the queued work, so it is not
  // under the mutex.
  for (; nextToStart_ <= index && nextToStart_ < shared_->spine.size(); ++nextToStart_) {
    // Read one at a time in page order on the reading queue; text and matches on the global queue.
    shared_->reading.async([shared = shared_, k = nextToStart_] {
      auto bytes = shared->document->pageBytesForPlainText(shared->spine[k]);
      dispatch::Queue::global().async([shared, k, bytes = std::move(bytes)] {
        Results results;
        // Missing bytes or text leave Results as none. The page is still recorded, so take does
        // not wait forever.
        if (bytes)
          if (auto text = shared->document->plainTextForHTMLData(*bytes))
            results = CHMSearchResult::resultsInText(shared->matcher, shared->term, *text);
        base::MutexLock guard(shared->mutex);
        shared->done.emplace(k, std::move(results));
        shared->searched.notifyAll();
      });
    });
  }
}

CHMPageSearchPipeline::Results CHMPageSearchPipeline::take(std::size_t index) {
  if (index >= shared_->spine.size()) return std::nullopt;
  if (nextToStart_ < index) nextToStart_ = index;  // pages passed over are never searched
  // Example: with depth 3, take(0) starts pages 0, 1 and 2, and take(1) starts page 3.
  startThrough(index + depth_ - 1);
  base::MutexLock lock(shared_->mutex);
  while (!shared_->done.contains(index)) shared_->searched.wait(shared_->mutex);
  Results results = std::move(shared_->done[index]);
  // Results for this page and every lower one are dropped. A lower page that finishes afterwards
  // stays until a later take.
  shared_->done.erase(shared_->done.begin(), shared_->done.upper_bound(index));
  return results;
}
