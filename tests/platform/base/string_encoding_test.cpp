/*
 * Tests the string encoding table and its lookups. Every row must have a unique number that agrees
 * with the Core Foundation mapping and a converter that ICU can open. Values are checked in both
 * directions against IANA names and aliases, and decoding is checked to refuse bytes invalid in
 * their encoding.
 */
#include "platform/base/string_encoding.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <set>

using namespace base;

TEST(StringEncoding, EveryRowIsUniqueAndItsConverterOpens) {
  std::set<StringEncoding> numbers;
  for (const auto& row : stringEncodingTable()) {
    // insert returns false in .second for a number already seen, which flags a duplicate row.
    EXPECT_TRUE(numbers.insert(row.number).second) << row.ianaName;
    EXPECT_EQ(row.number, stringEncodingFromCFEncoding(row.cfEncoding)) << row.ianaName;
    // Rows with no ICU converter name are skipped.
    if (row.icuConverter) {
      UErrorCode err = U_ZERO_ERROR;
      UConverter* conv = ucnv_open(row.icuConverter, &err);
      EXPECT_TRUE(U_SUCCESS(err)) << row.icuConverter;
      ucnv_close(conv);
    }
  }
}

TEST(StringEncoding, NumbersFromCoreFoundationValuesAreNeverSignExtended) {
  // A value missing from the table gets 0x80000000 added as an unsigned 64-bit number; 0x0A03
  // becomes 0x80000A03 and not 0xFFFFFFFF80000A03.
  EXPECT_EQ(stringEncodingFromCFEncoding(0x0A03), 0x80000A03ULL);
  EXPECT_EQ(stringEncodingFromCFEncoding(0x0502), kWindowsCP1251StringEncoding);
  EXPECT_EQ(stringEncodingFromCFEncoding(0x0420), kShiftJISStringEncoding);
  // Table rows map some values to small numbers, such as 0x0503 to 13 and 0x0202 to 9.
  EXPECT_EQ(stringEncodingFromCFEncoding(0x0503), 13u);
  EXPECT_EQ(stringEncodingFromCFEncoding(0x0202), 9u);
  EXPECT_EQ(stringEncodingFromCFEncoding(0x0BEE), 0x80000BEEULL);  // unknown to the table, still formed
  // The "none" value has all 64 bits set.
  EXPECT_EQ(kStringEncodingNone, 0xFFFFFFFFFFFFFFFFULL);
}

TEST(StringEncoding, IANANamesAndAliases) {
  struct Case { const char* name; StringEncoding number; };
  // Names match regardless of case and through aliases; windows-874 and TIS-620 share one number,
  // and an unknown or empty name gives none.
  const Case cases[] = {
      {"UTF-8", kUTF8StringEncoding},           {"utf8", kUTF8StringEncoding},
      {"windows-1251", 11},                     {"WINDOWS-1251", 11},
      {"cp1251", 11},                           {"Shift_JIS", kShiftJISStringEncoding},
      {"SHIFT_JIS", kShiftJISStringEncoding},   {"x-sjis", kShiftJISStringEncoding},
      {"GB2312", 0x80000930ULL},                {"GB18030", 0x80000632ULL},
      {"BIG5", 0x80000A03ULL},                  {"EUC-JP", kJapaneseEUCStringEncoding},
      {"iso-8859-1", kISOLatin1StringEncoding}, {"latin1", kISOLatin1StringEncoding},
      {"ASCII", kASCIIStringEncoding},          {"KOI8-R", 0x80000A02ULL},
      {"windows-874", 0x8000041DULL},          {"TIS-620", 0x8000041DULL},
      {"no-such-charset", kStringEncodingNone}, {"", kStringEncodingNone},
  };
  for (const auto& c : cases) EXPECT_EQ(stringEncodingFromIANAName(c.name), c.number) << c.name;
  EXPECT_EQ(IANANameOfStringEncoding(11), "windows-1251");
  // The reverse lookup gives the table's own name for a number.
  EXPECT_EQ(IANANameOfStringEncoding(0x80000630ULL), "GB_2312-80");
  EXPECT_EQ(IANANameOfStringEncoding(kStringEncodingNone), std::nullopt);
}

TEST(StringEncoding, DecodesValidBytesAndRefusesInvalidOnes) {
  struct Case { std::string bytes; StringEncoding encoding; std::optional<std::string> text; };
  const Case cases[] = {
      {"\xcf\xf0\xe8\xe2\xe5\xf2", kWindowsCP1251StringEncoding, "Привет"},
      {"\x93\xfa\x96\x7b", kShiftJISStringEncoding, "日本"},
      {"\xc4\xe3\xba\xc3", 0x80000630ULL, "你好"},            // "GB 2312" read as EUC-CN
      {"\xc4\xe3\xba\xc3", 0x80000421ULL, "你好"},            // GBK
      {"\xa7\x41\xa6\x6e", 0x80000A03ULL, "你好"},            // Big5
      {"\x82\xa0", 0x80000628ULL, "あ"},                      // Shift_JISX0213 through iconv
      {"caf\xc3\xa9", kUTF8StringEncoding, "café"},
      {"caf\xe9", kISOLatin1StringEncoding, "café"},
      {"caf\xe9", kUTF8StringEncoding, std::nullopt},          // invalid UTF-8
      {"\x80", kASCIIStringEncoding, std::nullopt},
      {"\x81", kShiftJISStringEncoding, std::nullopt},         // truncated double-byte
      {"abc", 0x80000003ULL, std::nullopt},                    // Mac Korean: no converter anywhere
      {"abc", kStringEncodingNone, std::nullopt},
      {"", kUTF8StringEncoding, ""},
  };
  // decodeString gives nullopt for bytes invalid in the encoding, for a number with no converter
  // and for none, while empty input decodes to an empty string.
  for (const auto& c : cases) EXPECT_EQ(decodeString(c.bytes, c.encoding), c.text) << c.encoding;
}
