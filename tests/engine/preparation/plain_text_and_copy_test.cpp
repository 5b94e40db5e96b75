/*
 * Tests two things: pulling visible body text from HTML in a named encoding, and CHMCopyInSlices,
 * which copies a given length slice by slice through a reader callback and a writer callback.
 */
#include <gtest/gtest.h>

#include "engine/plain_text.h"
#include "engine/sliced_copy.h"

TEST(PlainText, BodyTextWithoutStyleAndScript) {
  // Title, style and script text is dropped wherever it sits, and whitespace-only text between
  // tags vanishes. Adjacent text runs join with no separator, so "world" and "end" meet.
  EXPECT_EQ(CHMPlainTextFromHTML("<html><head><title>T</title><style>h{}</style></head><body>\n <p>Hello <b>world</b></p>"
                                 "<script>var x = 'no';</script><div><style>p{}</style>end</div>\n</body></html>",
                                 "UTF-8"),
            "Hello worldend");
  EXPECT_EQ(CHMPlainTextFromHTML("<body><script>only script</script><style>only style</style></body>", "UTF-8"), "");
  EXPECT_EQ(CHMPlainTextFromHTML("<body>\xC7\xE4</body>", "windows-1251"), "\xD0\x97\xD0\xB4");  // "Зд"
  // An empty page gives no result, unlike a page holding only script and style, which gives an
  // empty string.
  EXPECT_EQ(CHMPlainTextFromHTML("", "UTF-8"), std::nullopt);
  // Nested far deeper than a recursive walk could go: the parser gives up, nothing crashes.
  std::string deep = "<body>a";
  for (int i = 0; i < 200000; ++i) deep += "<span>";
  // Only the leading text is checked; the call must return rather than crash.
  EXPECT_EQ(CHMPlainTextFromHTML(deep + "x", "UTF-8").value_or("").substr(0, 1), "a");
}

TEST(SlicedCopy, WholeSlicesAndFailures) {
  std::vector<std::uint64_t> reads;
  std::uint64_t written = 0;
  // Records each offset and reports every read as full; the byte it stores is the offset in MiB.
  auto reader = [&](std::uint64_t offset, unsigned char* buffer, std::uint64_t length) {
    reads.push_back(offset);
    buffer[0] = static_cast<unsigned char>(offset >> 20);
    return length;
  };
  auto writer = [&](const unsigned char*, std::uint64_t length) {
    written += length;
    return true;
  };
  // Exactly two slices of 10 MiB: the last one is full, and the copy succeeds.
  EXPECT_TRUE(CHMCopyInSlices(20 * 1024 * 1024, reader, writer));
  // With no slice size given, slices are 10 MiB, so 20 MiB takes reads at 0 and at 10 MiB.
  EXPECT_EQ(reads, (std::vector<std::uint64_t>{0, 10 * 1024 * 1024}));
  EXPECT_EQ(written, 20u * 1024 * 1024);

  reads.clear();
  // Slices of 10 over 25 bytes give reads at 0, 10 and 20, the last one 5 bytes long.
  EXPECT_TRUE(CHMCopyInSlices(25, reader, writer, 10));
  EXPECT_EQ(reads, (std::vector<std::uint64_t>{0, 10, 20}));

  // A read one byte short fails the copy; so do a writer that refuses and a length of zero.
  auto shortReader = [](std::uint64_t, unsigned char*, std::uint64_t length) { return length - 1; };
  EXPECT_FALSE(CHMCopyInSlices(25, shortReader, writer, 10));
  EXPECT_FALSE(CHMCopyInSlices(25, reader, [](const unsigned char*, std::uint64_t) { return false; }, 10));
  EXPECT_FALSE(CHMCopyInSlices(0, reader, writer, 10));
}
