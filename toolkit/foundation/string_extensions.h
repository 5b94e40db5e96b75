#pragma once
// Small stateless helpers on strings shared by every subsystem. Lengths count UTF-16 units.
#include <map>
#include <string>
#include <string_view>

std::string wpj_UUIDString();
// 32 upper-case hexadecimal digits of the MD5 digest of the UTF-8 bytes.
std::string wpj_MD5String(std::string_view s);
std::string wpj_trimmedString(std::string_view s);
bool wpj_hasCaseInsensitiveSuffix(std::string_view s, std::string_view suffix);
bool wpj_hasCaseInsensitivePrefix(std::string_view s, std::string_view prefix);

// The normal form used to compare paths inside one book: decoded, standardised, every component
// re-encoded, always rooted at "/", fragment kept (re-encoded) after "#". A path that does not decode
// is taken as written.
std::string wpj_normalizedURLPath(std::string_view s);
// The text before the last "#"; the text itself without one.
std::string wpj_pathByTrimmingFragment(std::string_view s);

// "&"-separated key=value parts, taken as they stand; a part that is not exactly two pieces is skipped.
std::map<std::string, std::string> wpj_queryDictionary(std::string_view s);

// Backslash-escapes what would end or change a quoted script literal: apostrophe, quotation mark,
// backslash and the line terminators, so the result always means the same text inside '…' or "…".
std::string wpj_stringByEscapingMetaCharacters(std::string_view s);

// Escapes what would end or change text or a quoted attribute value in HTML: "&", "<", ">", the
// quotation mark and the apostrophe, so the result means the same text in either context.
std::string wpj_stringByEscapingHTML(std::string_view s);
