#include "engine/search_summary.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>

#include "platform/base/strings.h"

namespace {

constexpr std::uint64_t kContext = 20;
constexpr char16_t kEllipsis = u'\u2026';

bool isNewline(char16_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

UChar32 codePointAt(std::u16string_view s, std::size_t i) {
  UChar32 c;
  U16_GET(s.data(), 0, i, s.size(), c);
  return c;
}

bool isSpaceOrPunctuation(std::u16string_view s, std::size_t i) {
  UChar32 c = codePointAt(s, i);
  return u_isWhitespace(c) || u_ispunct(c);
}

}  // namespace

std::u16string CHMSummaryForTermRange(base::Range termRange, std::u16string_view text, base::Range* termRangeInSummary) {
  const std::uint64_t L = std::min<std::uint64_t>(termRange.location, text.size());
  const std::uint64_t N = std::min<std::uint64_t>(termRange.length, text.size() - L);

  // 1. The window, widened to whole code points so that no surrogate pair is split.
  std::size_t start = L >= kContext ? L - kContext : 0;
  std::size_t end = std::min<std::size_t>(start + N + 2 * kContext, text.size());
  if (start > 0 && U16_IS_TRAIL(text[start]) && U16_IS_LEAD(text[start - 1])) --start;
  if (end > 0 && end < text.size() && U16_IS_LEAD(text[end - 1]) && U16_IS_TRAIL(text[end])) ++end;
  std::u16string_view window = text.substr(start, end - start);

  // 2. The first line (by its first occurrence) that holds both the character before the match and
  // the match's last character becomes the window. A match at 0 has no character before it.
  const std::uint64_t before = L - 1, last = L + N - 1;  // unsigned on purpose
  std::size_t lineStart = 0;
  while (lineStart <= window.size()) {
    std::size_t lineEnd = lineStart;
    while (lineEnd < window.size() && !isNewline(window[lineEnd])) ++lineEnd;
    std::u16string_view line = window.substr(lineStart, lineEnd - lineStart);
    if (!line.empty()) {
      std::size_t found = window.find(line);
      std::uint64_t from = start + found, to = from + line.size();
      if (before >= from && before < to && last >= from && last < to) {
        start = static_cast<std::size_t>(from);
        window = line;
        break;
      }
    }
    if (lineEnd >= window.size()) break;
    lineStart = lineEnd + 1;
  }

  // 3. Trim white space and newlines from both ends.
  std::size_t a = 0, b = window.size();
  while (a < b) {
    std::size_t k = a;
    UChar32 c;
    U16_NEXT(window.data(), k, b, c);
    if (!base::isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
    a = k;
  }
  while (b > a) {
    std::size_t k = b;
    UChar32 c;
    U16_PREV(window.data(), a, k, c);
    if (!base::isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
    b = k;
  }
  const std::uint64_t S = start + a, E = start + b;

  // 4.–6. The marks and the range of the match in the summary.
  const bool leading = !(S >= 2 && isSpaceOrPunctuation(text, S - 1));
  const bool trailing = E >= text.size() || E == S || !isSpaceOrPunctuation(text, E - 1);
  std::u16string summary;
  if (leading) summary += kEllipsis;
  summary += window.substr(a, b - a);
  if (trailing) summary += kEllipsis;

  if (termRangeInSummary) {
    // A match that begins with blanks trimmed away starts where the trimmed text starts.
    std::uint64_t cut = S > L ? S - L : 0;
    termRangeInSummary->location = (L > S ? L - S : 0) + (leading ? 1 : 0);
    termRangeInSummary->length = N > cut ? N - cut : 0;
    termRangeInSummary->location = std::min<std::uint64_t>(termRangeInSummary->location, summary.size());
    termRangeInSummary->length =
        std::min<std::uint64_t>(termRangeInSummary->length, summary.size() - termRangeInSummary->location);
  }
  return summary;
}
