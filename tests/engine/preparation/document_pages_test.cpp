/*
 * Tests how CHMDocument prepares pages for a web view. Pages in encodings the engine cannot read
 * are converted to UTF-8, other pages keep their bytes and label, and extra CSS, scripts and EPUB
 * rewrites are injected. The suite compiles one book from the chm-transcode source once, after
 * re-encoding hz.htm and kr.htm so their stored bytes are in those encodings.
 */
#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include "engine/chm_document.h"
#include "platform/base/strings.h"
#include "tests/engine/book_fixtures.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;

namespace {

// Encoding values handed to setUserTextEncoding for the HZ and ISO-2022-KR pages.
constexpr base::StringEncoding kHZ = 0x80000A05ULL, kISO2022KR = 0x80000840ULL;

std::string text(const base::Data& d) { return std::string(d.begin(), d.end()); }

// glibc's iconv has no HZ: encode that page with ICU.
void encodeWithICU(const fs::path& file, const char* converter) {
  std::string utf8 = book_fixtures::readFile(file);
  std::u16string units = base::toUTF16(utf8);
  // ucnv_fromUChars writes into a fixed buffer and reports the real length in n, so the buffer is
  // sized first: 8 bytes per UTF-16 unit plus 16 spare.
  std::string out(units.size() * 8 + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open(converter, &status);
  int32_t n = ucnv_fromUChars(cnv, out.data(), static_cast<int32_t>(out.size()), units.data(),
                              static_cast<int32_t>(units.size()), &status);
  ucnv_close(cnv);
  // status is checked only after the converter is closed, so the converter is freed on failure
  // too; the ASSERT returns from this helper alone, not from the suite setup.
  ASSERT_TRUE(U_SUCCESS(status));
  out.resize(static_cast<size_t>(n));
  book_fixtures::writeFile(file, out);
}

class DocumentPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    work = new testing_support::TempDir;
    fs::path folder = book_fixtures::copySource("chm-transcode", work->path());
    // Both pages are converted in place before compiling, so the book holds their encoded bytes.
    encodeWithICU(folder / "hz.htm", "HZ");
    book_fixtures::convertFile(folder / "kr.htm", "ISO-2022-KR");
    book = book_fixtures::compileCHM(folder);
  }
  static void TearDownTestSuite() { delete work; }
  static inline testing_support::TempDir* work;
  static inline fs::path book;
};

}  // namespace

TEST_F(DocumentPages, PagesAWebEngineCannotReadAreServedAsUTF8) {
  auto doc = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(book.string()));
  ASSERT_TRUE(doc);
  doc->setExtraJSFiles({"tomelet"});
  doc->setExtraTextFormatEnabled(true);
  doc->setExtraCSS("body{font-family:\"Café\"}");
  const std::tuple<const char*, base::StringEncoding, const char*> pages[] = {
      {"/hz.htm", kHZ, "中文页面：简体汉字的测试。"}, {"/kr.htm", kISO2022KR, "한국어 페이지입니다."}};
  for (auto [path, encoding, words] : pages) {
    // The user encoding tells the document how to read each page; the page then comes back
    // re-encoded as UTF-8 with its words intact.
    doc->setUserTextEncoding(encoding);
    auto page = doc->preparedObjectWithPath(path);
    ASSERT_TRUE(page) << path;
    EXPECT_EQ(page->encoding, base::kUTF8StringEncoding) << path;
    std::string html = text(page->data);
    EXPECT_NE(html.find(words), std::string::npos) << path;
    // The extra CSS is injected in a style element, with "é" written as the CSS escape "\E9 ", so
    // the rule stays ASCII.
    EXPECT_NE(html.find("id='tomelet-extra-css'>body{font-family:\"Caf\\E9 \"}</style>"), std::string::npos);
    EXPECT_NE(html.find("src='tomelet://devided-assets/tomelet.js'"), std::string::npos);
  }
  // A page in an encoding the web engine reads keeps its bytes and its label.
  doc->setUserTextEncoding(base::kWindowsCP1251StringEncoding);
  auto page = doc->preparedObjectWithPath("/meta.htm");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->encoding, base::kWindowsCP1251StringEncoding);
  // The served bytes are identical to the raw object's bytes.
  EXPECT_EQ(text(page->data), text(*doc->dataWithObjectPath("/meta.htm")));
  EXPECT_FALSE(doc->preparedObjectWithPath("/missing.htm"));
  // A missing object and no path at all both give nothing.
  EXPECT_FALSE(doc->preparedObjectWithPath(std::nullopt));
}

TEST_F(DocumentPages, MetaCharsetReadsBothForms) {
  auto doc = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(book.string()));
  ASSERT_TRUE(doc);
  // meta.htm declares windows-1251; for hz.htm the result is kStringEncodingNone.
  EXPECT_EQ(doc->HTMLMetaEncodingForPath("/meta.htm"), base::kWindowsCP1251StringEncoding);
  EXPECT_EQ(doc->HTMLMetaEncodingForPath("/hz.htm"), base::kStringEncodingNone);
}

TEST_F(DocumentPages, EPUBPagesGetTheDocumentTypeAndTagRewrites) {
  auto doc = CHMDocument::initWithFileURL(
      base::URL::fileURLWithPath(testing_support::sharedFixture("childrens-literature.epub").string()));
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->spine() && !doc->spine()->empty());
  doc->setExtraJSFiles({"tomelet"});
  // The first spine item comes back as UTF-8 starting with the HTML doctype, with no XML
  // declaration and with the injected viewport element.
  auto page = doc->preparedObjectWithPath(doc->spine()->front());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->encoding, base::kUTF8StringEncoding);
  std::string html = text(page->data);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u) << html.substr(0, 200);
  EXPECT_EQ(html.find("<?xml"), std::string::npos);
  EXPECT_NE(html.find("id='tomelet-viewport'"), std::string::npos);
}
