#pragma once
// One filtering of a list for a search text, run on a list's serial search queue. It is given, on the
// main thread, the values of the items for each searched key path and each key path's test, and it
// answers the positions of the matching items; it never sees the items themselves, which belong to
// the main thread.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/value.h"
#include "platform/dispatch/operation.h"

// Whether an item's value (null: the item has none) matches the search text.
using WPJSearchFilterBlock = std::function<bool(const base::Value& value, const std::string& searchText)>;

class WPJSearchFilterOperation : public dispatch::Operation {
 public:
  struct KeyPathColumn {
    WPJSearchFilterBlock filter;
    std::vector<base::Value> values;  // one per item, in list order
  };
  // Runs on the queue, after a filtering that was not cancelled, with the matching positions.
  using ResultsHandler = std::function<void(std::vector<std::size_t> matches)>;

  WPJSearchFilterOperation(std::vector<KeyPathColumn> columns, std::string searchText)
      : columns_(std::move(columns)), searchText_(std::move(searchText)) {}

  const std::string& searchText() const { return searchText_; }
  // Set before the operation is queued.
  void setResultsHandler(ResultsHandler handler) { handler_ = std::move(handler); }

  // The items that match the first key path in list order, then those that match only a later one;
  // each item once. Stops as soon as the operation is cancelled.
  void main() override;

 private:
  std::vector<KeyPathColumn> columns_;
  std::string searchText_;
  ResultsHandler handler_;
};
