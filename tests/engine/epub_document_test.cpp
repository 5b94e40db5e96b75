/*
 * Opens EPUB books through CHMDocument and checks what the engine reports: identity, title,
 * direction, spine, home page, contents tree and object look-ups. Most books come from the
 * epub-basic source folder, which is copied into a temporary directory, changed by text
 * replacements and zipped by basicEPUB. The last test reads shared sample books instead. Each test
 * owns a TempDir, so its archives go away with it.
 */
#include <gtest/gtest.h>

#include "engine/chm_document.h"
#include "tests/engine/book_fixtures.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using namespace book_fixtures;

namespace {

// The same entry point serves every book type. The engine picks the type, and the first test shows
// it does so from the file's extension.
std::shared_ptr<CHMDocument> openBook(const fs::path& file) {
  return CHMDocument::initWithFileURL(base::URL::fileURLWithPath(file.string()));
}

// Lists every item of the expanded tree in order as level:title=path, with '?' for no title and
// '-' for no path. Each item is followed by a space, which is why the expected strings end in one.
std::string dump(const std::shared_ptr<CHMTOCItem>& root) {
  std::string out;
  for (const auto& item : root->allExpandedChildren())
    out += std::to_string(item->level()) + ":" + item->title().value_or("?") + "=" + item->path().value_or("-") + " ";
  return out;
}

// epub-basic, edited and zipped under the given name.
fs::path basicEPUB(const fs::path& work, const std::string& name,
                   const std::vector<std::tuple<std::string, std::string, std::string>>& edits = {}) {
  // Copies the fixture into work, applies each edit as a text replacement in one file, then zips
  // the folder as name inside work. Callers give each book in one test its own name.
  fs::path folder = copySource("epub-basic", work);
  for (const auto& [file, from, to] : edits) replaceInFile(folder / file, from, to);
  return zipEPUB(folder, work / name);
}

}  // namespace

TEST(EPUBDocument, BasicBook) {
  testing_support::TempDir work;
  auto doc = openBook(basicEPUB(work.path(), "Book.EPUB"));  // the extension test ignores case
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->bookType(), CHMDocument::CHMBookTypeEPUB);
  // The identifier reads as scheme(id:value), built from the dc:identifier's scheme attribute, its
  // id attribute and its text.
  EXPECT_EQ(doc->uniqueID(), "UUID(BookId:urn:uuid:1)");
  EXPECT_EQ(doc->title(), "Basic Book");
  EXPECT_FALSE(doc->isRTLMode());
  EXPECT_EQ(doc->homePath(), "/text/one.xhtml");
  EXPECT_EQ(doc->tableOfContentsPath(), std::nullopt);
  EXPECT_EQ(doc->bestMatchingEncodingForHTMLPath("/text/one.xhtml"), base::kUTF8StringEncoding);
  ASSERT_TRUE(doc->spine());
  EXPECT_EQ(*doc->spine(), (std::vector<std::string>{"/text/one.xhtml", "/text/two.xhtml"}));
  // The first page's navigation nests three levels deep, while the second page is a sibling at the
  // top. Fragments stay on the paths.
  EXPECT_EQ(dump(doc->rootTOCItem()),
            "0:One=/text/one.xhtml 1:One, part 2=/text/one.xhtml#part2 2:Deep=/text/one.xhtml#deep "
            "0:Two=/text/two.xhtml ");
  // An unknown fragment still finds the item of the page itself.
  EXPECT_EQ(doc->TOCItemAtRelativePath("/text/one.xhtml#nothing")->title(), "One");

  // Objects by path, relative to the package folder.
  auto home = doc->rawDataWithObjectPath("/");
  ASSERT_TRUE(home);
  // The root path answers with the home page's bytes. The explicit path and the same path without
  // its leading slash compare equal to it.
  EXPECT_EQ(home, doc->rawDataWithObjectPath("/text/one.xhtml"));
  EXPECT_EQ(doc->rawDataWithObjectPath("text/one.xhtml"), home);
  EXPECT_TRUE(doc->objectExistsOnPath("/text/empty.xhtml"));  // an empty file exists...
  EXPECT_FALSE(doc->rawDataWithObjectPath("/text/empty.xhtml"));  // ...but has no bytes
  EXPECT_FALSE(doc->objectExistsOnPath("/text/none.xhtml"));
  // With a trailing slash, the package file's path names no object.
  EXPECT_FALSE(doc->objectExistsOnPath("/content.opf/"));
  EXPECT_TRUE(doc->isHTMLPath("/text/one.xhtml"));
  // An EPUB reports no MHT page, even for a path ending in .mht.
  EXPECT_FALSE(doc->isMHTPath("/x.mht"));
  // The identifier becomes the URL host with each ':' percent-encoded as %3A, and the page path
  // follows unchanged.
  EXPECT_EQ(doc->protocolURLForPath("/text/one.xhtml").absoluteString(),
            "tomelet://UUID(BookId%3Aurn%3Auuid%3A1)/text/one.xhtml");
}

TEST(EPUBDocument, IdentifierForms) {
  testing_support::TempDir work;
  // Removing the scheme attribute turns the prefix into Unspecified.
  auto unspecified = openBook(basicEPUB(work.path(), "a.epub", {{"OEBPS/content.opf", " opf:scheme=\"UUID\"", ""}}));
  ASSERT_TRUE(unspecified);
  EXPECT_EQ(unspecified->uniqueID(), "Unspecified(BookId:urn:uuid:1)");
  // Whitespace inside the identifier text is removed: '  urn: uuid 1 ' reads back as 'urn:uuid1'.
  auto spaced = openBook(basicEPUB(work.path(), "b.epub", {{"OEBPS/content.opf", ">urn:uuid:1<", ">  urn: uuid 1 <"}}));
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->uniqueID(), "UUID(BookId:urn:uuid1)");
  // Removing the only dc:identifier leaves no ID. The URL then has an empty host, which gives the
  // three slashes.
  auto none = openBook(basicEPUB(work.path(), "c.epub",
                             {{"OEBPS/content.opf",
                               "<dc:identifier id=\"BookId\" opf:scheme=\"UUID\">urn:uuid:1</dc:identifier>", ""}}));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->uniqueID(), std::nullopt);
  EXPECT_EQ(none->protocolURLForPath("/a.xhtml").absoluteString(), "tomelet:///a.xhtml");
}

TEST(EPUBDocument, EmptySpineIsBuiltFromTheTree) {
  testing_support::TempDir work;
  // With both itemrefs removed the spine is empty. The engine fills it from the contents tree in
  // tree order, taking each page once however many fragments point into it.
  auto doc = openBook(basicEPUB(work.path(), "a.epub",
                            {{"OEBPS/content.opf", "<itemref idref=\"one\"/>\n    <itemref idref=\"two\"/>", ""}}));
  ASSERT_TRUE(doc);
  EXPECT_EQ(*doc->spine(), (std::vector<std::string>{"/text/one.xhtml", "/text/two.xhtml"}));
  EXPECT_EQ(doc->homePath(), "/text/one.xhtml");
}

// A right-to-left spine sets pages in vertical writing, except in a language written right to left
// horizontally; the language is the package's first dc:language.
TEST(EPUBDocument, VerticalWritingFollowsTheSpineAndTheLanguage) {
  testing_support::TempDir work;
  const std::string rtlSpine = "<spine toc=\"ncx\" page-progression-direction=\"rtl\">";
  const std::string english = "<dc:language>en</dc:language>";
  struct Case {
    std::string name, spine, language;
    std::optional<std::string> expectedLanguage;
    bool rtl, vertical;
  } cases[] = {
      {"japanese", rtlSpine, "<dc:language>ja</dc:language>", "ja", true, true},
      {"hebrew", rtlSpine, "<dc:language> he-IL </dc:language>", "he-IL", true, false},
      {"arabic-script kurdish", rtlSpine, "<dc:language>ku-Arab</dc:language><dc:language>ja</dc:language>", "ku-Arab",
       true, false},
      {"no language", rtlSpine, "", std::nullopt, true, true},
      {"empty language", rtlSpine, "<dc:language> </dc:language>", std::nullopt, true, true},
      {"arabic, left to right", "<spine toc=\"ncx\">", "<dc:language>ar</dc:language>", "ar", false, false},
  };
  // Numbers the archives so that each case gets its own file.
  int n = 0;
  for (const auto& c : cases) {
    // Two edits to one file: the first swaps the spine start tag, and the second swaps the English
    // dc:language for the case's own, so an empty language removes the element.
    auto doc = openBook(basicEPUB(work.path(), std::to_string(n++) + ".epub",
                              {{"OEBPS/content.opf", "<spine toc=\"ncx\">", c.spine},
                               {"OEBPS/content.opf", english, c.language}}));
    ASSERT_TRUE(doc) << c.name;
    EXPECT_EQ(doc->language(), c.expectedLanguage) << c.name;
    EXPECT_EQ(doc->isRTLMode(), c.rtl) << c.name;
    EXPECT_EQ(doc->isVerticalWritingMode(), c.vertical) << c.name;
  }
}

TEST(EPUBDocument, SharedSampleBooks) {
  // Real-world packages; these expected values are tied to the fixture files.
  auto english = openBook(testing_support::sharedFixture("childrens-literature.epub"));
  ASSERT_TRUE(english);
  EXPECT_EQ(english->uniqueID(), "Unspecified(id:http://www.gutenberg.org/ebooks/25545)");
  EXPECT_EQ(english->title(), "Children's Literature");
  EXPECT_FALSE(english->isRTLMode());
  EXPECT_EQ(english->rootTOCItem()->numberOfAllItems(), 22u);
  EXPECT_EQ(*english->spine(), (std::vector<std::string>{"/cover.xhtml", "/nav.xhtml", "/s04.xhtml"}));
  EXPECT_EQ(english->homePath(), "/cover.xhtml");

  auto arabic = openBook(testing_support::sharedFixture("regime-anticancer-arabic.epub"));
  ASSERT_TRUE(arabic);
  EXPECT_TRUE(arabic->isRTLMode());
  EXPECT_EQ(arabic->spine()->size(), 3u);

  auto japanese = openBook(testing_support::sharedFixture("kusamakura.epub"));
  ASSERT_TRUE(japanese);
  EXPECT_TRUE(japanese->isRTLMode());
  EXPECT_EQ(japanese->title(), "草枕");
  auto id = japanese->uniqueID();
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, "Unspecified(青空文庫の番号:http://www.aozora.gr.jp/cards/000148/card776.html)");
  EXPECT_FALSE(japanese->rootTOCItem()->children());  // libepub reads no navigation map
  EXPECT_EQ(japanese->spine()->size(), 16u);
  EXPECT_EQ(japanese->homePath(), "/xhtml/表紙.xhtml");
  // A percent-encoded path reaches the same page as its decoded Japanese name.
  EXPECT_TRUE(japanese->rawDataWithObjectPath("/xhtml/%E8%A1%A8%E7%B4%99.xhtml"));

  // The host of a page URL reads back as the identifier, "/" and ":" included.
  base::URL url = japanese->protocolURLForPath("/xhtml/表紙.xhtml");
  EXPECT_EQ(url.host(), *id);
  EXPECT_EQ(url.path(), "/xhtml/表紙.xhtml");
  // No port is reported, so the ':' characters inside the identifier are not taken as a port
  // separator.
  EXPECT_FALSE(url.port());
}
