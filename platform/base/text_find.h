#pragma once
// Finding a term in text the way the platform's case-insensitive search does: ignoring case,
// treating canonically equivalent text as equal, by substring (so text without word breaks is
// found), matches never overlapping. Every position is a UTF-16 unit of the text searched, so the
// ranges can mark the text wherever the platform counts characters (search summaries, list rows).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// A range of UTF-16 units.
struct Range {
  std::uint64_t location = 0;
  std::uint64_t length = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

class TextFinder {
 public:
  explicit TextFinder(std::string_view term);
  bool isEmpty() const { return folded_.empty(); }
  // Every non-overlapping match, in text order.
  std::vector<Range> rangesIn(std::u16string_view text) const;
  // The same for UTF-8 text, with the ranges in UTF-16 units. Text in which no character changes
  // under case folding or composition but A-Z (most text, CJK included) is searched as it stands,
  // without converting it.
  std::vector<Range> rangesIn(std::string_view text) const;
  std::vector<Range> rangesIn(const char* text) const { return rangesIn(std::string_view(text)); }

 private:
  std::u16string folded_;
  std::string foldedUTF8_;
  bool foldedHasASCIILetters_ = false;
};

// The comparison form of a text (composed, case-folded) and, per unit of it, where that unit's
// character starts and ends in the original text. Exposed for tests.
struct FoldedText {
  std::u16string text;
  std::vector<std::uint32_t> start, end;  // empty when the mapping is the identity
};
FoldedText foldForSearch(std::u16string_view text);

}  // namespace base
