/*
 * Stateless string helpers: identifiers and digests, case-insensitive affix tests, normalisation
 * of in-book paths with their fragments, query splitting, and escaping for script literals and
 * HTML. Affix tests work in UTF-16 with ICU case folding. Each function works only on its
 * arguments and returns a new value.
 */
#include "toolkit/foundation/string_extensions.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <vector>

#include "platform/base/digest.h"
#include "platform/base/path.h"
#include "platform/base/strings.h"
#include "platform/base/url.h"
#include "platform/base/uuid.h"

std::string wpj_UUIDString() { return base::UUID().UUIDString(); }

std::string wpj_MD5String(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(32);
  // Each digest byte yields two digits, high nibble first: 0x3F gives "3" then "F".
  for (std::uint8_t b : base::md5(s)) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string wpj_trimmedString(std::string_view s) { return base::trimmingWhitespaceAndNewlines(s); }

namespace {

// Compares the first (or last) `affix`-length UTF-16 units of `s` with `affix`, ignoring case.
bool hasAffixIgnoringCase(std::string_view s, std::string_view affix, bool atEnd) {
  // Both texts go to UTF-16 so that the compared window's length counts UTF-16 units.
  std::u16string whole = base::toUTF16(s);
  std::u16string part = base::toUTF16(affix);
  // A text shorter than the affix cannot hold it; this check also keeps the substr below in range.
  if (whole.size() < part.size()) return false;
  std::u16string_view window(whole);
  window = atEnd ? window.substr(whole.size() - part.size()) : window.substr(0, part.size());
  // Read-only ICU aliases over the UTF-16 buffers, valid only while whole and part live.
  icu::UnicodeString a(false, window.data(), static_cast<int32_t>(window.size()));
  icu::UnicodeString b(false, part.data(), static_cast<int32_t>(part.size()));
  return a.caseCompare(b, U_FOLD_CASE_DEFAULT) == 0;
}

}  // namespace

bool wpj_hasCaseInsensitiveSuffix(std::string_view s, std::string_view suffix) {
  return hasAffixIgnoringCase(s, suffix, true);
}

bool wpj_hasCaseInsensitivePrefix(std::string_view s, std::string_view prefix) {
  return hasAffixIgnoringCase(s, prefix, false);
}

std::string wpj_normalizedURLPath(std::string_view s) {
  std::string_view pathPart = s;
  std::optional<std::string_view> fragment;
  // The last '#' splits path from fragment: "a#b#c" keeps "a#b" as the path and "c" as the
  // fragment. "a#" yields an empty fragment, so the result ends in "#".
  if (auto hash = s.rfind('#'); hash != std::string_view::npos) {
    fragment = s.substr(hash + 1);
    pathPart = s.substr(0, hash);
  }

  // A path that cannot be decoded is a name as it stands ("100%.htm"): it is encoded as written, not
  // dropped, so that its page still has a URL.
  std::string result;
  std::string name = base::percentDecode(pathPart).value_or(std::string(pathPart));
  // Each standardised component is re-encoded and prefixed by '/', so an encoded and an unencoded
  // spelling of one path meet in the same form.
  for (const auto& component : base::path::components(base::path::stringByStandardizingPath(name))) {
    result += '/';
    result += base::percentEncode(component, base::URLCharacterSet::Path);
  }

  if (fragment) {
    // A fragment that cannot be decoded is kept re-encoded as it stands, so that equal inputs
    // still compare equal.
    std::string text = base::percentDecode(*fragment).value_or(std::string(*fragment));
    result += '#';
    result += base::percentEncode(text, base::URLCharacterSet::Fragment);
  }
  return result;
}

std::string wpj_pathByTrimmingFragment(std::string_view s) {
  auto hash = s.rfind('#');
  return std::string(hash == std::string_view::npos ? s : s.substr(0, hash));
}

std::map<std::string, std::string> wpj_queryDictionary(std::string_view s) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  // The test is <= so that the part after a trailing '&', or the whole empty text, is still
  // visited; end = size then moves start past the end. "a=1&b=2=3&c" gives only a=1, and a later
  // duplicate key overwrites an earlier one.
  while (start <= s.size()) {
    size_t end = s.find('&', start);
    if (end == std::string_view::npos) end = s.size();
    std::string_view part = s.substr(start, end - start);
    size_t eq = part.find('=');
    if (eq != std::string_view::npos && part.find('=', eq + 1) == std::string_view::npos)
      out[std::string(part.substr(0, eq))] = std::string(part.substr(eq + 1));
    start = end + 1;
  }
  return out;
}

std::string wpj_stringByEscapingMetaCharacters(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    switch (c) {
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        // U+2028 and U+2029 end a line inside a script literal too.
        if (c == '\xE2' && i + 2 < s.size() && s[i + 1] == '\x80' && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
          out += s[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
          // The loop's own increment then steps past the third byte.
          i += 2;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string wpj_stringByEscapingHTML(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  // Each input byte is replaced exactly once, so an existing entity is escaped again: "&lt;"
  // becomes "&amp;lt;".
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}
