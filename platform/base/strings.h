#pragma once
// UTF-8 strings measured and compared the way the platform does: in UTF-16 code units, with
// Unicode case folding.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace base {

bool isValidUTF8(std::string_view s);
// Invalid UTF-8 sequences become U+FFFD.
std::u16string toUTF16(std::string_view s);
std::string fromUTF16(std::u16string_view s);

// Length in UTF-16 code units (what the platform calls the string's length).
std::size_t utf16Length(std::string_view s);
// The UTF-16 range [location, location+length) of s, as UTF-8; clamped to the string.
std::string utf16Substring(std::string_view s, std::size_t location, std::size_t length);

// Case-insensitive equality through full Unicode case folding.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);

// The platform's whitespace-and-newline set: tab, space separators, U+000A–U+000D, U+0085, U+2028, U+2029.
bool isWhitespaceOrNewline(char32_t c);
std::string trimmingWhitespaceAndNewlines(std::string_view s);

bool hasPrefix(std::string_view s, std::string_view prefix);
bool hasSuffix(std::string_view s, std::string_view suffix);

}  // namespace base
