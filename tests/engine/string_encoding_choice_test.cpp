#include <gtest/gtest.h>

#include "engine/chm_document.h"
#include "tests/engine/book_fixtures.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;

namespace {

constexpr base::StringEncoding kGB18030 = 0x80000632ULL, kBig5 = 0x80000A03ULL;

class CHMEncodingChoice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work = new testing_support::TempDir;
    // Pages in Shift_JIS (labelled windows-1252 by their meta element), GBK and Big5; no locale.
    file = book_fixtures::buildCHM("chm-cjk", work->path(),
                                   {{"sjis.htm", "SHIFT_JIS"}, {"gbk.htm", "GBK"}, {"big5.htm", "BIG5"}});
    russian = book_fixtures::buildCHM("chm-basic", work->path(),
                                      {{"book.hhp", "WINDOWS-1251"}, {"toc.hhc", "WINDOWS-1251"}, {"cyr.htm", "WINDOWS-1251"}});
  }
  static void TearDownTestSuite() { delete work; }
  static std::shared_ptr<CHMDocument> open(const fs::path& f) {
    return CHMDocument::initWithFileURL(base::URL::fileURLWithPath(f.string()));
  }
  static inline testing_support::TempDir* work;
  static inline fs::path file, russian;
};

}  // namespace

TEST_F(CHMEncodingChoice, DetectorWinsOverMetaCharsetAndUserWinsOverAll) {
  auto doc = open(file);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->detectedTextEncoding(), base::kStringEncodingNone);
  EXPECT_EQ(doc->HTMLMetaEncodingForPath("/sjis.htm"), base::kWindowsCP1252StringEncoding);
  EXPECT_EQ(doc->HTMLMetaEncodingForPath("/gbk.htm"), base::kStringEncodingNone);
  EXPECT_EQ(doc->HTMLMetaEncodingForPath("/missing.htm"), base::kUTF8StringEncoding);
  const std::pair<const char*, base::StringEncoding> pages[] = {
      {"/sjis.htm", base::kShiftJISStringEncoding}, {"/gbk.htm", kGB18030}, {"/big5.htm", kBig5}};
  for (auto [path, encoding] : pages) {
    EXPECT_EQ(doc->chardetEncodingForPath(path), encoding) << path;
    EXPECT_EQ(doc->bestMatchingEncodingForHTMLPath(path), encoding) << path;
    // The chosen encoding really reads the page.
    EXPECT_TRUE(base::decodeString(book_fixtures::readFile(fs::path(file).parent_path() / (path + 1)), encoding))
        << path;
  }
  EXPECT_EQ(doc->chardetEncodingForPath("/missing.htm"), base::kStringEncodingNone);
  // A missing page has no detector guess and no locale: its meta charset falls back to UTF-8.
  EXPECT_EQ(doc->bestMatchingEncodingForHTMLPath("/missing.htm"), base::kUTF8StringEncoding);

  doc->setUserTextEncoding(base::kISO2022JPStringEncoding);
  for (auto [path, encoding] : pages) EXPECT_EQ(doc->bestMatchingEncodingForHTMLPath(path), base::kISO2022JPStringEncoding);
}

TEST_F(CHMEncodingChoice, ContentsFileIsReadInTheLocaleEncodingFirst) {
  auto doc = open(russian);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->tableOfContentsEncoding(), base::kWindowsCP1251StringEncoding);
  EXPECT_EQ(doc->TOCItemAtRelativePath("/cyr.htm")->title(), "Глава");
  // A user encoding does not displace the locale for the contents file, but it does for pages.
  doc->setUserTextEncoding(base::kISOLatin1StringEncoding);
  EXPECT_EQ(doc->tableOfContentsEncoding(), base::kWindowsCP1251StringEncoding);
  EXPECT_EQ(doc->bestMatchingEncodingForHTMLPath("/cyr.htm"), base::kISOLatin1StringEncoding);
  doc->setUserTextEncoding(base::kStringEncodingNone);
  EXPECT_EQ(doc->bestMatchingEncodingForHTMLPath("/cyr.htm"), base::kWindowsCP1251StringEncoding);

  // Without a locale the contents file falls to its meta charset, then the detector.
  auto cjk = open(file);
  EXPECT_EQ(cjk->tableOfContentsPath(), std::nullopt);
  EXPECT_EQ(cjk->tableOfContentsEncoding(), base::kUTF8StringEncoding);
}
