#pragma once
// Finding a term in page text the way the reader's search does: ignoring case, treating canonically
// equivalent text as equal, by substring (so text without word breaks is found), matches never
// overlapping. Positions are UTF-16 units of the original text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CHMRange {
  std::uint64_t location = 0;
  std::uint64_t length = 0;
  friend bool operator==(const CHMRange&, const CHMRange&) = default;
};

class CHMTermMatcher {
 public:
  explicit CHMTermMatcher(std::string_view term);
  bool isEmpty() const { return folded_.empty(); }
  // Every non-overlapping match, in text order.
  std::vector<CHMRange> rangesIn(std::u16string_view text) const;
  // The same for a text known to be ASCII, searched as it stands: an ASCII text's comparison form
  // is its lower-casing, so positions are unchanged and nothing is converted.
  std::vector<CHMRange> rangesInASCII(std::string_view text) const;

 private:
  std::u16string folded_;
};

bool CHMIsASCII(std::string_view text);

// The comparison form of a text (composed, case-folded) and, per unit of it, where that unit's
// character starts and ends in the original text. Exposed for tests.
struct CHMFoldedText {
  std::u16string text;
  std::vector<std::uint32_t> start, end;  // empty when the mapping is the identity
};
CHMFoldedText CHMFoldForSearch(std::u16string_view text);
