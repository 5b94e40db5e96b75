#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/predicate.h"
#include "platform/store/sort_descriptor.h"

namespace store {

struct FetchRequest {
  std::string entityName;
  std::optional<Predicate> predicate;
  std::vector<SortDescriptor> sortDescriptors;
  std::size_t fetchLimit = 0;      // 0: no limit
  std::size_t fetchBatchSize = 0;  // accepted for the callers' sake; every row is read at once
  bool includesSubentities = true;

  static FetchRequest fetchRequestWithEntityName(std::string name) {
    FetchRequest request;
    request.entityName = std::move(name);
    return request;
  }
};

}  // namespace store
