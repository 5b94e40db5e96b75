#pragma once
#include <string>
#include <string_view>

#include "platform/base/value.h"

namespace store {

struct SortDescriptor {
  enum class Comparison { Plain, LocalizedStandard };

  std::string key;
  bool ascending = true;
  // LocalizedStandard compares text as people sort it: through the user's collation, with digits
  // compared as numbers ("Book 2" before "Book 10").
  Comparison comparison = Comparison::Plain;

  static SortDescriptor localizedStandard(std::string key, bool ascending = true) {
    return {std::move(key), ascending, Comparison::LocalizedStandard};
  }
};

// The order of two attribute values under a descriptor's comparison (negative, 0, positive), ignoring
// the direction. Null comes first, as SQLite orders it; numbers compare as numbers, text byte-wise or
// through the localized collation, and other kinds in SQLite's order of kinds.
int compareValues(const base::Value& a, const base::Value& b, SortDescriptor::Comparison comparison);

// The localized standard comparison of two UTF-8 texts.
int localizedStandardCompare(std::string_view a, std::string_view b);

// Name under which the store's connections know the localized standard collation.
inline constexpr const char* kLocalizedCollation = "TOMELET_LOCALIZED";

}  // namespace store
