#pragma once
// Searches the pages just ahead of the one a search is at, so that reading, parsing and matching of
// several pages overlap while reports still go out in page order. Pages are read one at a time in
// page order (chmlib restarts decompression at every jump, so reads from several threads are
// slower than in order on one); their text is extracted and matched on the global queue.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/chm_search_result.h"

class CHMPageSearchPipeline {
 public:
  using Results = std::optional<std::vector<CHMSearchResult>>;

  CHMPageSearchPipeline(std::shared_ptr<CHMDocument> document, std::string term, std::vector<std::string> spine,
                        std::size_t depth);
  // Pages that have started finish in the background; nothing new starts.
  ~CHMPageSearchPipeline();
  CHMPageSearchPipeline(const CHMPageSearchPipeline&) = delete;
  CHMPageSearchPipeline& operator=(const CHMPageSearchPipeline&) = delete;

  // The results of page `index`, waiting for them when needed. Indexes are taken in increasing order.
  Results take(std::size_t index);

 private:
  struct Shared;
  void startThrough(std::size_t index);

  std::shared_ptr<Shared> shared_;
  std::size_t depth_;
  std::size_t nextToStart_ = 0;
};
