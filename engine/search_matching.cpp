/*
 * Turns search terms and page text into one caseless, canonically composed comparison form and
 * finds the term in it with a Boyer–Moore–Horspool searcher. CHMFoldForSearch folds the text piece
 * by piece and records, for each folded unit, where its piece starts and ends in the original.
 * rangesIn searches the folded text, maps each hit back through those two vectors, and drops hits
 * that cut a piece in two. All-ASCII text only has A–Z lower-cased and leaves the vectors empty,
 * which rangesIn reads as the identity mapping; rangesInASCII searches byte text directly and
 * never matches a non-ASCII term.
 */
#include "engine/search_matching.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <functional>

#include "platform/base/strings.h"

namespace {

const icu::Normalizer2& nfc() {
  UErrorCode status = U_ZERO_ERROR;
  return *icu::Normalizer2::getNFCInstance(status);
}

bool isASCII(std::u16string_view s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
}

// Full case folding of one piece of text.
std::u16string caseFolded(std::u16string_view s) {
  // The first call gets a little spare room because full folding can lengthen text ("ß" becomes
  // "ss"). A longer result reports overflow with the length it needs, and the second call is sized
  // to that length.
  std::u16string out(s.size() + 8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = u_strFoldCase(out.data(), static_cast<int32_t>(out.size()), s.data(), static_cast<int32_t>(s.size()),
                            U_FOLD_CASE_DEFAULT, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<size_t>(n), u'\0');
    status = U_ZERO_ERROR;
    n = u_strFoldCase(out.data(), n, s.data(), static_cast<int32_t>(s.size()), U_FOLD_CASE_DEFAULT, &status);
  }
  // On failure the input comes back unfolded, so matching falls back to exact comparison of that
  // text.
  if (U_FAILURE(status)) return std::u16string(s);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::u16string composed(std::u16string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  // A read-only alias of the view's units, so the input is not copied into the UnicodeString.
  icu::UnicodeString in(false, s.data(), static_cast<int32_t>(s.size()));
  icu::UnicodeString out = nfc().normalize(in, status);
  if (U_FAILURE(status)) return std::u16string(s);
  return std::u16string(out.getBuffer(), static_cast<size_t>(out.length()));
}

// Canonical caseless form: composed, folded, composed again (folding can undo a composition).
std::u16string comparisonForm(std::u16string_view s) { return composed(caseFolded(composed(s))); }

}  // namespace

CHMFoldedText CHMFoldForSearch(std::u16string_view text) {
  CHMFoldedText out;
  if (isASCII(text)) {  // the common case: a plain lower-casing, positions unchanged
    out.text.resize(text.size());
    std::transform(text.begin(), text.end(), out.text.begin(),
                   [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; });
    return out;
  }
  out.text.reserve(text.size());
  out.start.reserve(text.size());
  out.end.reserve(text.size());
  const icu::Normalizer2& form = nfc();
  UErrorCode status = U_ZERO_ERROR;
  // Only UNORM_YES counts as composed. MAYBE, NO or a failing status send the text down the path
  // that splits at normalization boundaries.
  const bool alreadyComposed =
      form.quickCheck(icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size())), status) == UNORM_YES;
  // Pieces are single code points when the text is composed already, else the stretches between
  // normalization boundaries (a base character with its combining marks).
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    UChar32 c;
    U16_NEXT(text.data(), j, text.size(), c);
    if (!alreadyComposed) {
      // Extends the piece over each following code point until one has a boundary before it. For
      // example, "e" followed by U+0301 stays a single piece two units long.
      while (j < text.size()) {
        std::size_t k = j;
        UChar32 next;
        U16_NEXT(text.data(), k, text.size(), next);
        if (form.hasBoundaryBefore(next)) break;
        j = k;
      }
    }
    std::u16string_view piece = text.substr(i, j - i);
    std::u16string folded;
    // A lone ASCII unit needs no library call; it is lower-cased in place.
    if (piece.size() == 1 && piece[0] < 0x80) {
      folded.assign(1, piece[0] >= u'A' && piece[0] <= u'Z' ? static_cast<char16_t>(piece[0] + 32) : piece[0]);
    } else {
      folded = alreadyComposed ? caseFolded(piece) : comparisonForm(piece);
    }
    // Every unit a piece folds to points back at the whole piece. An "ß" at 4 folds to "ss",
    // giving two units, each with start 4 and end 5.
    for (char16_t unit : folded) {
      out.text.push_back(unit);
      out.start.push_back(static_cast<std::uint32_t>(i));
      out.end.push_back(static_cast<std::uint32_t>(j));
    }
    i = j;
  }
  return out;
}

bool CHMIsASCII(std::string_view text) {
  unsigned char any = 0;
  // ORing every byte leaves bit 7 set exactly when some byte is 0x80 or above. Empty text counts
  // as ASCII.
  for (char c : text) any |= static_cast<unsigned char>(c);  // one pass the compiler vectorizes
  return any < 0x80;
}

std::vector<CHMRange> CHMTermMatcher::rangesInASCII(std::string_view text) const {
  std::vector<CHMRange> out;
  if (folded_.empty() || text.empty() || !isASCII(folded_)) return out;  // a non-ASCII term never matches
  const std::string term(folded_.begin(), folded_.end());
  std::string hay(text);
  // Lower-casing A–Z changes no offset, so hit positions are already positions in the original
  // text.
  for (char& c : hay)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  const std::boyer_moore_horspool_searcher searcher(term.begin(), term.end());
  auto from = hay.begin();
  while (from != hay.end()) {
    auto [first, last] = searcher(from, hay.end());
    if (first == hay.end()) break;
    out.push_back({static_cast<std::uint64_t>(first - hay.begin()), static_cast<std::uint64_t>(last - first)});
    // Searching resumes at the end of each hit so that matches never overlap. With "aa" in "aaa",
    // only the hit at 0 is found.
    from = last;
  }
  return out;
}

// The term gets the same compose, fold, compose treatment that non-ASCII text pieces get, so both
// sides meet in one form.
CHMTermMatcher::CHMTermMatcher(std::string_view term) : folded_(comparisonForm(base::toUTF16(term))) {}

std::vector<CHMRange> CHMTermMatcher::rangesIn(std::u16string_view text) const {
  std::vector<CHMRange> out;
  if (folded_.empty() || text.empty()) return out;
  CHMFoldedText folded = CHMFoldForSearch(text);
  // An empty start vector marks ASCII text, whose folded offsets equal the original ones. Empty
  // text never gets here.
  const bool identity = folded.start.empty();
  std::u16string_view hay(folded.text);
  const std::boyer_moore_horspool_searcher searcher(folded_.begin(), folded_.end());
  std::size_t from = 0;
  while (from < hay.size()) {
    auto [first, last] = searcher(hay.begin() + static_cast<std::ptrdiff_t>(from), hay.end());
    if (first == hay.end()) break;
    std::size_t a = static_cast<std::size_t>(first - hay.begin());
    std::size_t b = static_cast<std::size_t>(last - hay.begin());
    if (identity) {
      out.push_back({a, b - a});
      from = b;
      continue;
    }
    // A match must cover whole characters of the original text: not half of an "ß" folded to "ss".
    bool wholeStart = a == 0 || folded.start[a] != folded.start[a - 1];
    // A piece boundary lies wherever two neighbouring units come from different pieces. b equal to
    // the folded length is the end of the last piece.
    bool wholeEnd = b == hay.size() || folded.start[b] != folded.start[b - 1];
    if (!wholeStart || !wholeEnd) {
      // A rejected hit is retried one unit later, because a valid match may begin inside it.
      from = a + 1;
      continue;
    }
    // The range runs from the first unit's piece start to the last unit's piece end, in original
    // units. The term "ss" matching an "ß" at 4 gives {4, 1}.
    out.push_back({folded.start[a], folded.end[b - 1] - folded.start[a]});
    from = b;
  }
  return out;
}
