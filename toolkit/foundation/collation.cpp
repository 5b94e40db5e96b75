#include "toolkit/foundation/collation.h"

#include <unicode/alphaindex.h>
#include <unicode/tblcoll.h>

#include <memory>

#include "platform/base/collation.h"

namespace {

// ICU's alphabetic index for the current locale. Its underflow, inflow and overflow buckets hold
// what is not a letter of the locale; they are all shown as one "#" section placed last.
struct Index {
  std::unique_ptr<icu::AlphabeticIndex::ImmutableIndex> index;
  std::vector<std::string> titles;
  std::vector<std::size_t> sectionOfBucket;
};

const Index& currentIndex() {
  static Index* shared = [] {
    auto* built = new Index;
    UErrorCode status = U_ZERO_ERROR;
    // Sections sort by the same collation as the lists they head; the index adopts the collator
    // and takes its letters from the same locale.
    std::unique_ptr<icu::Collator> collator = base::makeLocalizedCollator();
    auto* rules = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    if (rules) {
      collator.release();
      icu::AlphabeticIndex builder(rules, status);
      builder.addLabels(base::collationLocale(), status);
      if (U_SUCCESS(status)) built->index.reset(builder.buildImmutableIndex(status));
    }
    if (U_FAILURE(status) || !built->index) {
      built->index.reset();
      built->titles = {"#"};
      return built;
    }
    std::vector<std::size_t> otherBuckets;
    for (int32_t i = 0; i < built->index->getBucketCount(); ++i) {
      const icu::AlphabeticIndex::Bucket* bucket = built->index->getBucket(i);
      if (bucket->getLabelType() == U_ALPHAINDEX_NORMAL) {
        std::string label;
        bucket->getLabel().toUTF8String(label);
        built->sectionOfBucket.push_back(built->titles.size());
        built->titles.push_back(label);
      } else {
        otherBuckets.push_back(built->sectionOfBucket.size());
        built->sectionOfBucket.push_back(0);
      }
    }
    for (std::size_t b : otherBuckets) built->sectionOfBucket[b] = built->titles.size();
    built->titles.push_back("#");
    return built;
  }();
  return *shared;
}

}  // namespace

const std::vector<std::string>& wpj_collationSectionTitles() { return currentIndex().titles; }

std::size_t wpj_collationSectionIndex(std::string_view s) {
  const Index& idx = currentIndex();
  if (!idx.index) return 0;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  int32_t bucket = idx.index->getBucketIndex(text, status);
  if (U_FAILURE(status) || bucket < 0 || static_cast<std::size_t>(bucket) >= idx.sectionOfBucket.size())
    return idx.titles.size() - 1;
  return idx.sectionOfBucket[static_cast<std::size_t>(bucket)];
}

std::string wpj_collationTitle(std::string_view s) { return wpj_collationSectionTitles()[wpj_collationSectionIndex(s)]; }
