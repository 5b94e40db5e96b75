/*
 * Maps the platform's encoding numbers to CoreFoundation values, IANA names and decoders through
 * one static table, searched linearly so the first matching row wins. Name lookup falls back on
 * ICU's alias data. Decoding to UTF-8 goes through ICU when a row names a converter and through
 * iconv otherwise. Failures come back as an empty optional, or as kStringEncodingNone for names,
 * and bad input is refused rather than replaced with substitute characters.
 */
#include "platform/base/string_encoding.h"

#include <iconv.h>
#include <unicode/ucnv.h>

#include <array>
#include <cerrno>
#include <climits>
#include <memory>

#include "platform/base/strings.h"

namespace base {

namespace {

// Numbers an encoding that has no named constant: the high bit is set over the CoreFoundation
// value in 64-bit unsigned arithmetic, so it is not sign-extended; cf(0x0203) is 0x80000203.
constexpr StringEncoding cf(std::uint32_t value) { return 0x80000000ULL | value; }

// clang-format off
constexpr std::array kTable{
  //                 number                         CF          IANA name          ICU converter            iconv          web
  StringEncodingInfo{kASCIIStringEncoding,          0x0600,     "US-ASCII",        "US-ASCII",              nullptr,       true},
  StringEncodingInfo{kJapaneseEUCStringEncoding,    0x0920,     "EUC-JP",          "ibm-33722_P12A_P12A-2009_U2", nullptr, true},
  StringEncodingInfo{kUTF8StringEncoding,           0x08000100, "UTF-8",           "UTF-8",                 nullptr,       true},
  StringEncodingInfo{kISOLatin1StringEncoding,      0x0201,     "ISO-8859-1",      "ISO-8859-1",            nullptr,       true},
  StringEncodingInfo{kShiftJISStringEncoding,       0x0420,     "Shift_JIS",       "ibm-943_P15A-2003",     nullptr,       true},
  StringEncodingInfo{kISOLatin2StringEncoding,      0x0202,     "ISO-8859-2",      "ibm-912_P100-1995",     nullptr,       true},
  StringEncodingInfo{kUnicodeStringEncoding,        0x0100,     "UTF-16",          "UTF-16",                nullptr,       true},
  StringEncodingInfo{kWindowsCP1251StringEncoding,  0x0502,     "windows-1251",    "ibm-5347_P100-1998",    nullptr,       true},
  StringEncodingInfo{kWindowsCP1252StringEncoding,  0x0500,     "windows-1252",    "ibm-5348_P100-1997",    nullptr,       true},
  StringEncodingInfo{kWindowsCP1253StringEncoding,  0x0503,     "windows-1253",    "ibm-5349_P100-1998",    nullptr,       true},
  StringEncodingInfo{kWindowsCP1254StringEncoding,  0x0504,     "windows-1254",    "ibm-5350_P100-1998",    nullptr,       true},
  StringEncodingInfo{kWindowsCP1250StringEncoding,  0x0501,     "windows-1250",    "ibm-5346_P100-1998",    nullptr,       true},
  StringEncodingInfo{kISO2022JPStringEncoding,      0x0820,     "ISO-2022-JP",     "ISO_2022,locale=ja,version=0", nullptr, true},
  StringEncodingInfo{kMacOSRomanStringEncoding,     0x0000,     "macintosh",       "macos-0_2-10.2",        nullptr,       true},
  // Mac encodings.
  StringEncodingInfo{cf(0x0003),                    0x0003,     "x-mac-korean",    nullptr,                 nullptr,       false},
  StringEncodingInfo{cf(0x0007),                    0x0007,     "x-mac-cyrillic",  "macos-7_3-10.2",        nullptr,       true},
  StringEncodingInfo{cf(0x001D),                    0x001D,     "x-mac-ce",        "macos-29-10.2",         nullptr,       false},
  // ISO 8859.
  StringEncodingInfo{cf(0x0203),                    0x0203,     "ISO-8859-3",      "ibm-913_P100-2000",     nullptr,       true},
  StringEncodingInfo{cf(0x0204),                    0x0204,     "ISO-8859-4",      "ibm-914_P100-1995",     nullptr,       true},
  StringEncodingInfo{cf(0x0205),                    0x0205,     "ISO-8859-5",      "ibm-915_P100-1995",     nullptr,       true},
  StringEncodingInfo{cf(0x0206),                    0x0206,     "ISO-8859-6",      "ibm-1089_P100-1995",    nullptr,       true},
  StringEncodingInfo{cf(0x0207),                    0x0207,     "ISO-8859-7",      "ibm-9005_X110-2007",    nullptr,       true},
  StringEncodingInfo{cf(0x0208),                    0x0208,     "ISO-8859-8",      "ibm-5012_P100-1999",    nullptr,       true},
  StringEncodingInfo{cf(0x0209),                    0x0209,     "ISO-8859-9",      "ibm-920_P100-1995",     nullptr,       true},
  StringEncodingInfo{cf(0x020A),                    0x020A,     "ISO-8859-10",     "iso-8859_10-1998",      nullptr,       true},
  StringEncodingInfo{cf(0x020B),                    0x020B,     "ISO-8859-11",     "iso-8859_11-2001",      nullptr,       true},
  StringEncodingInfo{cf(0x020D),                    0x020D,     "ISO-8859-13",     "ibm-921_P100-1995",     nullptr,       true},
  StringEncodingInfo{cf(0x020E),                    0x020E,     "ISO-8859-14",     "iso-8859_14-1998",      nullptr,       true},
  StringEncodingInfo{cf(0x020F),                    0x020F,     "ISO-8859-15",     "ibm-923_P100-1998",     nullptr,       true},
  StringEncodingInfo{cf(0x0210),                    0x0210,     "ISO-8859-16",     nullptr,                 "ISO-8859-16",     true},
  // DOS code pages.
  StringEncodingInfo{cf(0x0400),                    0x0400,     "IBM437",          "ibm-437_P100-1995",     nullptr,       false},
  StringEncodingInfo{cf(0x041B),                    0x041B,     "IBM866",          "ibm-866_P100-1995",     nullptr,       true},
  StringEncodingInfo{cf(0x041D),                    0x041D,     "TIS-620",         "windows-874-2000",      nullptr,       true},
  StringEncodingInfo{cf(0x0421),                    0x0421,     "GBK",             "windows-936-2000",      nullptr,       true},
  StringEncodingInfo{cf(0x0422),                    0x0422,     "KS_C_5601-1987",  "windows-949-2000",      nullptr,       true},
  // Big5 comes before code page 950 so that the name "Big5" finds it.
  StringEncodingInfo{cf(0x0A03),                    0x0A03,     "Big5",            "windows-950-2000",      nullptr,       true},
  StringEncodingInfo{cf(0x0423),                    0x0423,     "Big5",            "windows-950-2000",      nullptr,       true},
  // Windows code pages.
  StringEncodingInfo{cf(0x0505),                    0x0505,     "windows-1255",    "ibm-9447_P100-2002",    nullptr,       true},
  StringEncodingInfo{cf(0x0506),                    0x0506,     "windows-1256",    "ibm-9448_X100-2005",    nullptr,       true},
  StringEncodingInfo{cf(0x0507),                    0x0507,     "windows-1257",    "ibm-9449_P100-2002",    nullptr,       true},
  StringEncodingInfo{cf(0x0508),                    0x0508,     "windows-1258",    "ibm-5354_P100-1998",    nullptr,       true},
  // East Asian national sets. "GB_2312-80" names the 94x94 set, which pages only ever carry in
  // its EUC form, so it decodes as EUC-CN (ICU's own "GB_2312-80" is the 7-bit form).
  StringEncodingInfo{cf(0x0628),                    0x0628,     "Shift_JISX0213",  nullptr,                 "SHIFT_JISX0213", false},
  StringEncodingInfo{cf(0x0630),                    0x0630,     "GB_2312-80",      "ibm-1383_P110-1999",    nullptr,       true},
  StringEncodingInfo{cf(0x0632),                    0x0632,     "GB18030",         "gb18030",               nullptr,       true},
  StringEncodingInfo{cf(0x0840),                    0x0840,     "ISO-2022-KR",     "ISO_2022,locale=ko,version=0", nullptr, false},
  StringEncodingInfo{cf(0x0930),                    0x0930,     "GB2312",          "ibm-1383_P110-1999",    nullptr,       true},
  StringEncodingInfo{cf(0x0931),                    0x0931,     "EUC-TW",          "ibm-964_P110-1999",     nullptr,       false},
  StringEncodingInfo{cf(0x0940),                    0x0940,     "EUC-KR",          "ibm-970_P110_P110-2006_U2", nullptr,  true},
  StringEncodingInfo{cf(0x0A02),                    0x0A02,     "KOI8-R",          "ibm-878_P100-1996",     nullptr,       true},
  StringEncodingInfo{cf(0x0A05),                    0x0A05,     "HZ-GB-2312",      "HZ",                    nullptr,       false},
  StringEncodingInfo{cf(0x0A06),                    0x0A06,     "Big5-HKSCS",      "ibm-1375_P100-2008",    nullptr,       true},
  StringEncodingInfo{cf(0x0A08),                    0x0A08,     "KOI8-U",          "ibm-1168_P100-2002",    nullptr,       true},
};
// clang-format on

// The IANA name that ICU gives as the standard one for any of its aliases; none when ICU does not know it.
std::optional<std::string> icuStandardName(const std::string& name, const char* standard) {
  // ucnv_getStandardName maps an alias to the name the given standard ("IANA" or "MIME") lists for
  // the same converter; a failure code or a null result both become none.
  UErrorCode err = U_ZERO_ERROR;
  const char* std = ucnv_getStandardName(name.c_str(), standard, &err);
  if (U_FAILURE(err) || !std) return std::nullopt;
  return std::string(std);
}

std::optional<std::string> icuConverterName(const std::string& name) {
  UErrorCode err = U_ZERO_ERROR;
  // Takes the first entry of ICU's alias list for the converter the name resolves to, so two
  // aliases of one converter yield the same string, which the last pass of
  // stringEncodingFromIANAName compares.
  const char* canonical = ucnv_getAlias(name.c_str(), 0, &err);
  if (U_FAILURE(err) || !canonical) return std::nullopt;
  return std::string(canonical);
}

std::optional<std::string> decodeWithICU(std::string_view bytes, const char* converterName) {
  UErrorCode err = U_ZERO_ERROR;
  // The unique_ptr closes the converter on every return path.
  std::unique_ptr<UConverter, decltype(&ucnv_close)> conv(ucnv_open(converterName, &err), ucnv_close);
  if (U_FAILURE(err) || !conv) return std::nullopt;
  // The stop callback makes any illegal or unmappable byte sequence a conversion error, so bad
  // input gives none instead of replacement characters.
  ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  // ICU takes int32 lengths, so inputs over half of INT32_MAX are refused before the buffer size
  // is computed.
  if (U_FAILURE(err) || bytes.size() > INT32_MAX / 2) return std::nullopt;
  // Room for two UTF-16 units per input byte plus two more: 10 bytes get a buffer of 22 units.
  std::u16string units(bytes.size() * 2 + 2, u'\0');
  int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(units.data()), static_cast<int32_t>(units.size()),
                            bytes.data(), static_cast<int32_t>(bytes.size()), &err);
  // ICU reports output that exactly fills the buffer with a warning rather than a failure; this
  // check treats that case as a failure too.
  if (U_FAILURE(err) || err == U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;
  // n is the count of UTF-16 units written; the zero-filled rest of the capacity is dropped before
  // conversion to UTF-8.
  units.resize(static_cast<size_t>(n));
  return fromUTF16(units);
}

std::optional<std::string> decodeWithIconv(std::string_view bytes, const char* iconvName) {
  // The descriptor converts from the row's iconv name to UTF-8; iconv_open signals an unknown name
  // with (iconv_t)-1.
  iconv_t cd = iconv_open("UTF-8", iconvName);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Four output bytes per input byte plus slack; if iconv runs out of room it returns an error,
  // which becomes none below.
  std::string out(bytes.size() * 4 + 16, '\0');
  // POSIX iconv takes a non-const char** for its input, though it only reads it.
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  // The second call, with no input, writes any closing shift sequence a stateful encoding needs;
  // an invalid or incomplete sequence makes either call return (size_t)-1.
  bool ok = iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  // Input left over also counts as failure, so a partial decode is never returned.
  if (!ok || inLeft != 0) return std::nullopt;
  // outLeft is the unused tail of the buffer, which is cut off here.
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

// The whole table in row order, which is the order every lookup below searches.
std::span<const StringEncodingInfo> stringEncodingTable() { return kTable; }

const StringEncodingInfo* stringEncodingInfo(StringEncoding encoding) {
  // A linear search by number; the first row that carries it is returned.
  for (const auto& row : kTable)
    if (row.number == encoding) return &row;
  return nullptr;
}

StringEncoding stringEncodingFromCFEncoding(std::uint32_t value) {
  for (const auto& row : kTable)
    if (row.cfEncoding == value) return row.number;
  // A value no row carries still gets a number through cf(): 0x0999 becomes 0x80000999.
  // stringEncodingInfo returns null for such a number.
  return cf(value);
}

StringEncoding stringEncodingFromIANAName(std::string_view name) {
  // An empty name matches nothing and is refused before ICU is asked.
  if (name.empty()) return kStringEncodingNone;
  // First pass: a case-blind exact match on the rows' names in table order, so "big5" gets the
  // first Big5 row.
  for (const auto& row : kTable)
    if (equalsIgnoringCase(row.ianaName, name)) return row.number;
  // An alias: compare the standard names ICU gives for it and for each row's name.
  std::string text(name);
  // Second pass: the caller's name and each row's name are both mapped to a standard name, first
  // by IANA's list and then by MIME's; a standard that does not list the caller's name is skipped.
  for (const char* standard : {"IANA", "MIME"}) {
    auto wanted = icuStandardName(text, standard);
    if (!wanted) continue;
    for (const auto& row : kTable) {
      // ICU is asked once for each row, so an unmatched alias costs one lookup per row for each
      // standard.
      auto rowName = icuStandardName(row.ianaName, standard);
      if (rowName && equalsIgnoringCase(*rowName, *wanted)) return row.number;
    }
  }
  // A name no standard lists (windows-874, for one): the row whose ICU converter it opens.
  if (auto converter = icuConverterName(text))
    for (const auto& row : kTable)
      if (row.icuConverter && icuConverterName(row.icuConverter) == converter) return row.number;
  // Reached when no pass matches, including when ICU knows the name but no row shares its
  // converter.
  return kStringEncodingNone;
}

std::optional<std::string> IANANameOfStringEncoding(StringEncoding encoding) {
  const auto* row = stringEncodingInfo(encoding);
  // A number with no row, such as one made by cf() for an unlisted value, has no name.
  if (!row) return std::nullopt;
  return std::string(row->ianaName);
}

std::optional<std::string> decodeString(std::string_view bytes, StringEncoding encoding) {
  const auto* row = stringEncodingInfo(encoding);
  if (!row) return std::nullopt;
  // ICU is used whenever a row names a converter; iconv is tried only for rows without one.
  if (row->icuConverter) return decodeWithICU(bytes, row->icuConverter);
  if (row->iconvName) return decodeWithIconv(bytes, row->iconvName);
  // A row with neither, such as x-mac-korean, is known by name and number but cannot be decoded.
  return std::nullopt;
}

}  // namespace base
