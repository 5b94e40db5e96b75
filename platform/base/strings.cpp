/*
 * Converts between UTF-8 and UTF-16, measures and slices UTF-8 in UTF-16 units, and compares,
 * recases and trims text, mostly through ICU's UTF macros and string classes. The converters turn
 * each ill-formed UTF-8 sequence or lone surrogate into U+FFFD, so a round trip through toUTF16
 * and fromUTF16 keeps only well-formed input unchanged; utf16Substring relies on both.
 * Case-insensitive equality tries a byte-wise ASCII pass before full Unicode folding.
 */
#include "platform/base/strings.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace base {

bool isValidUTF8(std::string_view s) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  int32_t i = 0, n = static_cast<int32_t>(s.size());
  // ICU's macros index with int32_t, so longer input is refused here; n is only used after this
  // check.
  if (s.size() > INT32_MAX) return false;
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

std::u16string toUTF16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  size_t i = 0, n = s.size();
  while (i < n) {
    if (p[i] < 0x80) {
      out.push_back(p[i++]);
      continue;
    }
    // The window is capped at four bytes, the longest UTF-8 sequence, and at the bytes left;
    // U8_NEXT consumes at least one byte, so the loop always advances.
    int32_t j = 0, len = static_cast<int32_t>(std::min<size_t>(n - i, 4));
    UChar32 c;
    U8_NEXT(p + i, j, len, c);
    i += j;
    if (c < 0) c = 0xFFFD;
    // Supplementary code points become a surrogate pair: U+1F600 gives D83D then DE00.
    if (c > 0xFFFF) {
      out.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string fromUTF16(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    char32_t c = s[i++];
    // Only a lead unit directly followed by a trail unit forms a pair; a lone lead or trail
    // becomes U+FFFD.
    if (U16_IS_LEAD(c) && i < s.size() && U16_IS_TRAIL(s[i])) {
      c = U16_GET_SUPPLEMENTARY(c, s[i]);
      ++i;
    } else if (U16_IS_SURROGATE(c)) {
      c = 0xFFFD;
    }
    // UTF-8 encoded by range: U+00E9 gives 0xC0|3 = C3 and 0x80|0x29 = A9, and U+FFFD gives EF BF
    // BD.
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Counts bytes without decoding, so it agrees with toUTF16's length only for well-formed input:
// "é" (C3 A9) counts 1, a four-byte emoji counts 2.
std::size_t utf16Length(std::string_view s) {
  std::size_t n = 0;
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((p[i] & 0xC0) != 0x80) ++n;   // a lead or ASCII byte starts a code point
    if ((p[i] & 0xF8) == 0xF0) ++n;   // four-byte sequences are surrogate pairs
  }
  return n;
}

std::string utf16Substring(std::string_view s, std::size_t location, std::size_t length) {
  std::u16string u = toUTF16(s);
  // A location at or past the end gives an empty string; substr clamps the length, and a range
  // that cuts a surrogate pair leaves a lone half that fromUTF16 writes as U+FFFD.
  if (location >= u.size()) return {};
  return fromUTF16(std::u16string_view(u).substr(location, length));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // The ASCII shortcut needs equal byte lengths; any non-ASCII byte abandons it for ICU folding,
  // which can match texts of different lengths, such as the Kelvin sign (three bytes) and "k".
  if (a.size() == b.size()) {
    bool ascii = true, same = true;
    for (size_t i = 0; i < a.size(); ++i) {
      unsigned char x = a[i], y = b[i];
      if (x >= 0x80 || y >= 0x80) { ascii = false; break; }
      if (std::tolower(x) != std::tolower(y)) same = false;
    }
    if (ascii) return same;
  }
  icu::UnicodeString ua = icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())));
  icu::UnicodeString ub = icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size())));
  return ua.caseCompare(ub, U_FOLD_CASE_DEFAULT) == 0;
}

std::string lowercased(std::string_view s) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size()))).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

std::string uppercased(std::string_view s) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size()))).toUpper(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

bool isWhitespaceOrNewline(char32_t c) {
  if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) return true;
  return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::string trimmingWhitespaceAndNewlines(std::string_view s) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  int32_t n = static_cast<int32_t>(s.size());
  int32_t start = 0;
  while (start < n) {
    int32_t i = start;
    UChar32 c;
    U8_NEXT(p, i, n, c);
    // Stops at the first character outside the set or at an ill-formed sequence, which is kept.
    if (c < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
    start = i;
  }
  int32_t end = n;
  while (end > start) {
    int32_t i = end;
    UChar32 c;
    // U8_PREV is bounded by start, so the backward scan never re-enters the trimmed front;
    // all-whitespace input leaves start and end at n and returns an empty string.
    U8_PREV(p, start, i, c);
    if (c < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
    end = i;
  }
  return std::string(s.substr(start, end - start));
}

// substr clamps, so a prefix longer than s simply compares unequal.
bool hasPrefix(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool hasSuffix(std::string_view s, std::string_view suffix) {
  // The size check comes first because s.size() - suffix.size() would wrap around and make substr
  // throw.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace base
