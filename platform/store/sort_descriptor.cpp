/*
 * Orders pairs of base::Value in SQLite's order of kinds, so in-memory sorts can agree with the
 * store's. compareValues ranks kinds first and then compares within a kind. Numbers compare
 * numerically, strings either bytewise or through a per-thread localized collator, and data
 * bytewise.
 */
#include "platform/store/sort_descriptor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/collation.h"

namespace store {

namespace {

// One collator per thread: ICU collators must not be shared between threads while in use.
icu::Collator* localizedCollator() {
  thread_local std::unique_ptr<icu::Collator> collator = base::makeLocalizedCollator();
  return collator.get();
}

int sign(int v) { return (v > 0) - (v < 0); }

int bytewise(std::string_view a, std::string_view b) {
  int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return sign(c);
  // Equal prefixes put the shorter string first, so "ab" sorts before "abc".
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// SQLite's order of kinds: null, numbers, text, blobs.
int kindRank(const base::Value& v) {
  if (v.isNull()) return 0;
  if (v.isNumber()) return 1;
  if (v.isString()) return 2;
  return 3;
}

}  // namespace

int localizedStandardCompare(std::string_view a, std::string_view b) {
  icu::Collator* collator = localizedCollator();
  // Without a collator, or when the comparison reports failure, strings fall back to byte order.
  if (!collator) return bytewise(a, b);
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                             icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return bytewise(a, b);
  if (r == UCOL_EQUAL) return bytewise(a, b);  // a total order, so SQL and memory agree on ties
  return r == UCOL_LESS ? -1 : 1;
}

int compareValues(const base::Value& a, const base::Value& b, SortDescriptor::Comparison comparison) {
  int ra = kindRank(a), rb = kindRank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (ra) {
    case 0: return 0;
    case 1: {
      // When either side is real, both are read through real() and compared as doubles; otherwise
      // they compare as 64-bit integers, which keeps large integers exact.
      if (a.isReal() || b.isReal()) {
        double x = *a.real(), y = *b.real();
        return x < y ? -1 : x > y ? 1 : 0;
      }
      std::int64_t x = *a.integer(), y = *b.integer();
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case 2:
      return comparison == SortDescriptor::Comparison::LocalizedStandard ? localizedStandardCompare(*a.string(), *b.string())
                                                                         : bytewise(*a.string(), *b.string());
    default:
      // Rank 3 covers every value that is not null, a number or a string. Two data values compare
      // bytewise, and a pair where either lacks data counts as equal.
      if (a.data() && b.data())
        return bytewise(std::string_view(reinterpret_cast<const char*>(a.data()->data()), a.data()->size()),
                        std::string_view(reinterpret_cast<const char*>(b.data()->data()), b.data()->size()));
      return 0;
  }
}

}  // namespace store
