#include "platform/base/text_find.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <functional>

#include "platform/base/strings.h"

namespace base {

namespace {

const icu::Normalizer2& nfc() {
  UErrorCode status = U_ZERO_ERROR;
  return *icu::Normalizer2::getNFCInstance(status);
}

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool isASCII(std::u16string_view s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
}

// Full case folding of one piece of text.
std::u16string caseFolded(std::u16string_view s) {
  std::u16string out(s.size() + 8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = u_strFoldCase(out.data(), static_cast<int32_t>(out.size()), s.data(), static_cast<int32_t>(s.size()),
                            U_FOLD_CASE_DEFAULT, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<size_t>(n), u'\0');
    status = U_ZERO_ERROR;
    n = u_strFoldCase(out.data(), n, s.data(), static_cast<int32_t>(s.size()), U_FOLD_CASE_DEFAULT, &status);
  }
  if (U_FAILURE(status)) return std::u16string(s);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::u16string composed(std::u16string_view s) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString in(false, s.data(), static_cast<int32_t>(s.size()));
  icu::UnicodeString out = nfc().normalize(in, status);
  if (U_FAILURE(status)) return std::u16string(s);
  return std::u16string(out.getBuffer(), static_cast<size_t>(out.length()));
}

// Canonical caseless form: composed, folded, composed again (folding can undo a composition).
std::u16string comparisonForm(std::u16string_view s) { return composed(caseFolded(composed(s))); }

// The characters that keep a text from being searched as it stands: those that change under case
// folding (but A-Z, lowered in place), those that may change under composition, and U+FFFD, which
// also stands for ill-formed UTF-8. Outside this set a text's comparison form is the text with A-Z
// lowered, byte for byte.
const icu::UnicodeSet& charactersThatChange() {
  static const icu::UnicodeSet* set = [] {
    UErrorCode status = U_ZERO_ERROR;
    auto* s = new icu::UnicodeSet;
    s->applyIntPropertyValue(UCHAR_CHANGES_WHEN_CASEFOLDED, 1, status);
    icu::UnicodeSet other;
    for (int32_t check : {UNORM_NO, UNORM_MAYBE}) {
      other.applyIntPropertyValue(UCHAR_NFC_QUICK_CHECK, check, status);
      s->addAll(other);
    }
    other.applyIntPropertyValue(UCHAR_CANONICAL_COMBINING_CLASS, 0, status);
    s->addAll(other.complement());
    s->add(0xFFFD);
    s->remove(u'A', u'Z');
    s->freeze();
    return s;
  }();
  return *set;
}

bool searchableAsItStands(std::string_view text) {
  return charactersThatChange().spanUTF8(text.data(), static_cast<int32_t>(text.size()), USET_SPAN_NOT_CONTAINED) ==
         static_cast<int32_t>(text.size());
}

// UTF-16 units of well-formed UTF-8: one per lead byte, two for a four-byte sequence.
std::uint64_t utf16Units(std::string_view bytes) {
  std::uint64_t units = 0;
  for (unsigned char c : bytes) units += (c & 0xC0) != 0x80 ? (c >= 0xF0 ? 2 : 1) : 0;
  return units;
}

}  // namespace

FoldedText foldForSearch(std::u16string_view text) {
  FoldedText out;
  out.text.reserve(text.size());
  if (isASCII(text)) {  // the common case: a plain lower-casing, positions unchanged
    std::transform(text.begin(), text.end(), std::back_inserter(out.text), asciiLower);
    return out;
  }
  const icu::Normalizer2& form = nfc();
  UErrorCode status = U_ZERO_ERROR;
  const bool alreadyComposed =
      form.quickCheck(icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size())), status) == UNORM_YES;
  // The mapping is recorded from the first piece that changes; until then it is the identity.
  bool identity = true;
  auto recordIdentityUpTo = [&](std::size_t until) {
    identity = false;
    out.start.reserve(text.size());
    out.end.reserve(text.size());
    for (std::size_t i = 0; i < until;) {
      std::size_t j = i;
      U16_FWD_1(text.data(), j, until);
      for (std::size_t k = i; k < j; ++k) {
        out.start.push_back(static_cast<std::uint32_t>(i));
        out.end.push_back(static_cast<std::uint32_t>(j));
      }
      i = j;
    }
  };
  // Pieces are single code points when the text is composed already, else the stretches between
  // normalization boundaries (a base character with its combining marks).
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    UChar32 c;
    U16_NEXT(text.data(), j, text.size(), c);
    if (!alreadyComposed) {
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
    if (piece.size() == 1 && piece[0] < 0x80) {
      folded.assign(1, asciiLower(piece[0]));
    } else if (alreadyComposed && !u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_CASEFOLDED)) {
      folded.assign(piece);
    } else {
      folded = alreadyComposed ? caseFolded(piece) : comparisonForm(piece);
    }
    if (identity && folded != piece) recordIdentityUpTo(i);
    out.text += folded;
    if (!identity) {
      for (std::size_t unit = 0; unit < folded.size(); ++unit) {
        out.start.push_back(static_cast<std::uint32_t>(i));
        out.end.push_back(static_cast<std::uint32_t>(j));
      }
    }
    i = j;
  }
  return out;
}

TextFinder::TextFinder(std::string_view term) : folded_(comparisonForm(toUTF16(term))) {
  foldedUTF8_ = fromUTF16(folded_);
  foldedHasASCIILetters_ = std::any_of(foldedUTF8_.begin(), foldedUTF8_.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::vector<Range> TextFinder::rangesIn(std::string_view text) const {
  if (folded_.empty() || text.empty()) return {};
  if (!searchableAsItStands(text)) return rangesIn(std::u16string_view(toUTF16(text)));
  // The text's comparison form is the text with A-Z lowered: search its bytes. A match of
  // well-formed UTF-8 in well-formed UTF-8 always covers whole characters.
  std::string lowered;
  std::string_view hay = text;
  if (foldedHasASCIILetters_) {
    lowered.assign(text);
    for (char& c : lowered)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    hay = lowered;
  }
  std::vector<Range> out;
  const std::boyer_moore_horspool_searcher searcher(foldedUTF8_.begin(), foldedUTF8_.end());
  std::size_t from = 0, unitsBefore = 0, unitsCountedTo = 0;
  const std::uint64_t termUnits = folded_.size();
  while (from < hay.size()) {
    auto [first, last] = searcher(hay.begin() + static_cast<std::ptrdiff_t>(from), hay.end());
    if (first == hay.end()) break;
    std::size_t at = static_cast<std::size_t>(first - hay.begin());
    unitsBefore += utf16Units(hay.substr(unitsCountedTo, at - unitsCountedTo));
    unitsCountedTo = at;
    out.push_back({unitsBefore, termUnits});
    from = static_cast<std::size_t>(last - hay.begin());
  }
  return out;
}

std::vector<Range> TextFinder::rangesIn(std::u16string_view text) const {
  std::vector<Range> out;
  if (folded_.empty() || text.empty()) return out;
  FoldedText folded = foldForSearch(text);
  const bool identity = folded.start.empty();
  std::u16string_view hay(folded.text);
  std::size_t from = 0;
  while (from < hay.size()) {
    std::size_t a = hay.find(folded_, from);
    if (a == std::u16string_view::npos) break;
    std::size_t b = a + folded_.size();
    if (identity) {
      out.push_back({a, b - a});
      from = b;
      continue;
    }
    // A match must cover whole characters of the original text: not half of an "ß" folded to "ss".
    bool wholeStart = a == 0 || folded.start[a] != folded.start[a - 1];
    bool wholeEnd = b == hay.size() || folded.start[b] != folded.start[b - 1];
    if (!wholeStart || !wholeEnd) {
      from = a + 1;
      continue;
    }
    out.push_back({folded.start[a], folded.end[b - 1] - folded.start[a]});
    from = b;
  }
  return out;
}

}  // namespace base
