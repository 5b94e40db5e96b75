/*
 * Scans column by column and marks each matched position, so a later key path neither tests nor
 * adds that item again; the handler gets positions, never values.
 */
#include "toolkit/table/wpj_search_filter_operation.h"

void WPJSearchFilterOperation::main() {
  std::vector<std::size_t> matches;
  std::vector<bool> taken;
  for (const KeyPathColumn& column : columns_) {
    taken.resize(std::max(taken.size(), column.values.size()), false);
    for (std::size_t i = 0; i < column.values.size(); ++i) {
      // Polled for every value so that a cancel ends a long scan early.
      if (isCancelled()) return;
      const base::Value& value = column.values[i];
      if (value.isNull() || taken[i] || !column.filter || !column.filter(value, searchText_)) continue;
      taken[i] = true;
      matches.push_back(i);
    }
  }
  if (!isCancelled() && handler_) handler_(std::move(matches));
}
