/*
 * Unit tests for the little-endian byte readers, the #SYSTEM and #WINDOWS record walkers and the
 * LCID-to-encoding table, fed hand-built buffers. The helpers build byte vectors and #SYSTEM
 * objects record by record, so a test can then corrupt single bytes, such as a length field or a
 * string offset, and check that each reader answers none instead of reading outside its bytes.
 */
#include <gtest/gtest.h>

#include "engine/chm_bytes.h"
#include "engine/chm_system_records.h"
#include "engine/lcid_code_pages.h"

using base::Data;

namespace {

// Each int is truncated to its low byte.
Data bytes(std::initializer_list<int> values) {
  Data d;
  for (int v : values) d.push_back(static_cast<std::uint8_t>(v));
  return d;
}

void append(Data& d, std::string_view text) { d.insert(d.end(), text.begin(), text.end()); }

// A #SYSTEM object: version, then (code, length, data) records.
Data systemObject(std::initializer_list<std::pair<int, std::string>> records) {
  // The version word, then each record's code and length as 16-bit little-endian; the length comes
  // from the string, so embedded zeros count.
  Data d = bytes({3, 0, 0, 0});
  for (const auto& [code, data] : records) {
    d.push_back(code & 0xFF), d.push_back(code >> 8);
    d.push_back(data.size() & 0xFF), d.push_back(data.size() >> 8);
    append(d, data);
  }
  return d;
}

}  // namespace

TEST(CHMByteReaders, ReadLittleEndianValuesOnlyInsideTheBytes) {
  Data d = bytes({0x34, 0x12, 0x78, 0x56, 0xFF});
  EXPECT_EQ(chm_uint16ByOffset(d, 0), 0x1234);
  EXPECT_EQ(chm_uint32ByOffset(d, 0), 0x56781234u);
  // Offset 1 reads bytes 1 to 4, the last being the 0xFF that becomes the top byte.
  EXPECT_EQ(chm_uint32ByOffset(d, 1), 0xFF567812u);
  EXPECT_EQ(chm_uint16ByOffset(d, 4), std::nullopt);
  EXPECT_EQ(chm_uint32ByOffset(d, 2), std::nullopt);
  // An offset this close to the maximum would wrap when the width is added, so the bounds check
  // must not be fooled into reading.
  EXPECT_EQ(chm_uint32ByOffset(d, ~0ull - 1), std::nullopt);  // no wrap-around
  Data s = bytes({'a', 'b', 0, 'c'});
  EXPECT_EQ(chm_stringByOffset(s, 0, base::kUTF8StringEncoding), "ab");
  EXPECT_EQ(chm_stringByOffset(s, 2, base::kUTF8StringEncoding), "");
  EXPECT_EQ(chm_stringByOffset(s, 3, base::kUTF8StringEncoding), std::nullopt);  // no terminating zero
  EXPECT_EQ(chm_stringByOffset(s, 9, base::kUTF8StringEncoding), std::nullopt);
  // Without an encoding no string can be decoded, even a well-formed one.
  EXPECT_EQ(chm_stringByOffset(s, 0, base::kStringEncodingNone), std::nullopt);
}

TEST(CHMSystemRecords, FirstRecordOfACodeAndLyingLengths) {
  Data system = systemObject({{1, std::string("idx.hhk\0", 8)},
                              {3, std::string("Title\0", 6)},
                              {4, std::string("\x19\x04\0\0\0\0", 6)},
                              {3, std::string("Second\0", 7)}});
  // The first title record wins over the later "Second", and a missing home-page record gives
  // none.
  EXPECT_EQ(chm_systemString(system, kCHMSystemTitle, base::kUTF8StringEncoding), "Title");
  // The locale record's first four bytes, 0x19 0x04 0 0, read little-endian as 0x0419, which is
  // 1049.
  EXPECT_EQ(chm_systemLCID(system), 1049u);
  EXPECT_EQ(chm_systemString(system, kCHMSystemHomePage, base::kUTF8StringEncoding), std::nullopt);

  // A record that claims more bytes than the object holds ends the walk: that value and every later one is none.
  Data lying = systemObject({{3, std::string("T\0", 2)}});
  // Byte 6 is the first record's low length byte (4 version bytes plus a 2-byte code); 0xFF claims
  // 255 bytes where only 2 exist.
  lying[6] = 0xFF;
  EXPECT_EQ(chm_systemString(lying, kCHMSystemTitle, base::kUTF8StringEncoding), std::nullopt);
  // A string without its terminating zero inside the record is none, even when a zero follows later.
  Data unterminated = systemObject({{3, "Title"}, {2, std::string("x\0", 2)}});
  EXPECT_EQ(chm_systemString(unterminated, kCHMSystemTitle, base::kUTF8StringEncoding), std::nullopt);
  // A locale record too short to hold an LCID, a header cut short.
  EXPECT_EQ(chm_systemLCID(systemObject({{4, "ab"}})), std::nullopt);
  // A record code with no room left for its length.
  EXPECT_EQ(chm_systemLCID(bytes({3, 0, 0, 0, 4, 0})), std::nullopt);
  EXPECT_EQ(chm_systemString(bytes({3, 0, 0, 0}), 0, base::kUTF8StringEncoding), std::nullopt);
}

TEST(CHMSystemRecords, WindowStringsStayInsideBothObjects) {
  Data strings = bytes({0});
  // The leading zero makes string offset 0 the empty string; "  Book Title " fills offsets 1 to 13
  // and, with its zero, puts "/home.htm" at 15; the expected title shows the surrounding spaces
  // are trimmed.
  append(strings, std::string("  Book Title \0/home.htm\0", 24));
  auto windows = [](std::uint32_t count, std::uint32_t size, std::initializer_list<std::pair<int, std::uint32_t>> fields,
                    int entries) {
    // A window object is an 8-byte header (entry count, entry size) followed by the entries, with
    // each field written as a little-endian word at its offset within an entry.
    Data d(8 + static_cast<size_t>(size) * entries, 0);
    for (int i = 0; i < 4; ++i) d[i] = (count >> (8 * i)) & 0xFF, d[4 + i] = (size >> (8 * i)) & 0xFF;
    for (int e = 0; e < entries; ++e)
      for (auto [offset, value] : fields)
        for (int i = 0; i < 4; ++i) d[8 + e * size + offset + i] = (value >> (8 * i)) & 0xFF;
    return d;
  };
  Data good = windows(1, 196, {{kCHMWindowTitle, 1}, {kCHMWindowHomePage, 15}}, 1);
  EXPECT_EQ(chm_windowString(good, strings, kCHMWindowTitle, base::kUTF8StringEncoding), "Book Title");
  EXPECT_EQ(chm_windowString(good, strings, kCHMWindowHomePage, base::kUTF8StringEncoding), "/home.htm");
  // String offset 0 is the empty string, which counts as a result.
  EXPECT_EQ(chm_windowString(good, strings, kCHMWindowContentsFile, base::kUTF8StringEncoding), "");

  struct Case { const char* what; Data windows; };
  const Case hostile[] = {
      {"no entries", windows(0, 196, {{kCHMWindowTitle, 1}}, 1)},
      {"count far beyond the object", windows(0xFFFFFFFF, 196, {{kCHMWindowTitle, 999}}, 1)},
      {"entry size smaller than the field", windows(1, 8, {}, 1)},
      {"entry size near 2^32", windows(2, 0xFFFFFFFF, {}, 0)},
      {"string offset past #STRINGS", windows(1, 196, {{kCHMWindowTitle, 4000}}, 1)},
      {"header cut short", bytes({1, 0, 0})},
  };
  for (const auto& c : hostile)
    EXPECT_EQ(chm_windowString(c.windows, strings, kCHMWindowTitle, base::kUTF8StringEncoding), std::nullopt) << c.what;
}

TEST(CHMLocale, LCIDsGiveTheirCodePage) {
  const std::pair<std::uint32_t, base::StringEncoding> cases[] = {
      {1049, base::kWindowsCP1251StringEncoding}, {3082, base::kISOLatin1StringEncoding},
      {1041, base::kShiftJISStringEncoding},      {1032, base::kWindowsCP1253StringEncoding},
      {1029, base::kISOLatin2StringEncoding},     {2052, 0x80000421ULL},
      {1028, 0x80000423ULL},                      {1061, 0x8000020DULL},
      {1054, 0x8000020BULL},                      {1055, 0x80000209ULL},
      {0, base::kStringEncodingNone},             {65536, base::kStringEncodingNone},
  };
  // LCIDs the table does not know, such as 0 and 65536, map to no encoding.
  for (auto [lcid, encoding] : cases) EXPECT_EQ(CHMEncodingForLCID(lcid), encoding) << lcid;
}
