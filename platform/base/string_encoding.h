#pragma once
// The platform's string-encoding numbers: the NS-style constants for the common encodings and, for
// every other one, 0x80000000 | its CoreFoundation value (always unsigned, never sign-extended).
// -1 (all bits set) means "no encoding".
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace base {

using StringEncoding = std::uint64_t;

inline constexpr StringEncoding kStringEncodingNone = ~StringEncoding{0};
inline constexpr StringEncoding kASCIIStringEncoding = 1;
inline constexpr StringEncoding kJapaneseEUCStringEncoding = 3;
inline constexpr StringEncoding kUTF8StringEncoding = 4;
inline constexpr StringEncoding kISOLatin1StringEncoding = 5;
inline constexpr StringEncoding kShiftJISStringEncoding = 8;
inline constexpr StringEncoding kISOLatin2StringEncoding = 9;
inline constexpr StringEncoding kUnicodeStringEncoding = 10;
inline constexpr StringEncoding kWindowsCP1251StringEncoding = 11;
inline constexpr StringEncoding kWindowsCP1252StringEncoding = 12;
inline constexpr StringEncoding kWindowsCP1253StringEncoding = 13;
inline constexpr StringEncoding kWindowsCP1254StringEncoding = 14;
inline constexpr StringEncoding kWindowsCP1250StringEncoding = 15;
inline constexpr StringEncoding kISO2022JPStringEncoding = 21;
inline constexpr StringEncoding kMacOSRomanStringEncoding = 30;

// One known encoding. The decoder is chosen per row: ICU's converter when ICU has a right one,
// else iconv's name; neither means the encoding cannot be decoded here.
struct StringEncodingInfo {
  StringEncoding number;
  std::uint32_t cfEncoding;
  const char* ianaName;
  const char* icuConverter;  // null: ICU has none that fits
  const char* iconvName;     // used only without an ICU converter
  bool webReadable;          // whether a web engine reads pages labelled with ianaName
};

std::span<const StringEncodingInfo> stringEncodingTable();
// The row of a number; null for a number no row carries.
const StringEncodingInfo* stringEncodingInfo(StringEncoding encoding);

// The platform number for a CoreFoundation encoding value (the row's number when one carries it,
// else 0x80000000 | cf).
StringEncoding stringEncodingFromCFEncoding(std::uint32_t cf);

// Number of an IANA charset name or any alias ICU knows for it (case ignored); none when unknown.
StringEncoding stringEncodingFromIANAName(std::string_view name);
std::optional<std::string> IANANameOfStringEncoding(StringEncoding encoding);

// The bytes decoded to UTF-8; none for an unknown or undecodable encoding and for bytes that are
// not valid in it.
std::optional<std::string> decodeString(std::string_view bytes, StringEncoding encoding);

}  // namespace base
