// Each format's container on a forged book: objects by name and by path, enumeration, identity,
// title, contents, reading order, home page, page encodings and (CHM) objects read in slices.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/chm_container.h"
#include "engine/epub_container.h"
#include "tests/engine/chm_forge.h"
#include "tests/engine/epub_forge.h"
#include "tests/support/temp_home.h"
#include "toolkit/foundation/string_extensions.h"

namespace fs = std::filesystem;

namespace {

std::string pageText(const std::optional<base::Data>& data) {
  return data ? std::string(data->begin(), data->end()) : "<none>";
}

// "title=path" of every item in display order.
std::string contentsLine(const std::shared_ptr<CHMTOCItem>& root) {
  std::string out;
  for (const auto& item : root->allExpandedChildren())
    out += item->title().value_or("?") + "=" + item->path().value_or("-") + " ";
  return out;
}

const CHMBookContainer::PageBytes kNoPage = [] { return nullptr; };

}  // namespace

TEST(CHMContainer, AnswersFromAForgedBook) {
  const std::string page = "<html><body><p>Page</p></body></html>";
  const std::string contents =
      "<html><body><ul>"
      "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Page\"><param name=\"Local\" value=\"page.htm\"></object>"
      "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Hash\"><param name=\"Local\" value=\"a%23b.htm#x\"></object>"
      "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Raw\"><param name=\"Local\" value=\"100%.htm\"></object>"
      "</ul></body></html>";
  testing_support::TempDir work;
  fs::path file = work.path() / "forged.chm";
  std::ofstream(file, std::ios::binary)
      << chm_forge::write(chm_forge::plainBook({{"/toc.hhc", contents},
                                                {"/Page.htm", page},
                                                {"/a#b.htm", page},
                                                {"/100%.htm", page},
                                                {"/docs/p.mht", std::string(10, 'm')}},
                                               "/toc.hhc", "/Page.htm"));
  auto chm = CHMContainer::open(file.string());
  ASSERT_TRUE(chm);
  EXPECT_EQ(chm->bookType(), CHMBookTypeCHM);

  // Names ignore ASCII case; a path is read back as a name, decoded when it decodes.
  EXPECT_TRUE(chm->hasObjectNamed("/page.htm"));
  EXPECT_FALSE(chm->hasObjectNamed("/none.htm"));
  EXPECT_EQ(chm->keyForName("/PAGE.htm"), chm->keyForName("/page.HTM"));
  EXPECT_EQ(chm->nameOfObjectAtPath("/a%23b.htm"), "/a#b.htm");
  EXPECT_EQ(chm->nameOfObjectAtPath("/100%.htm"), "/100%.htm");
  EXPECT_EQ(chm->nameOfObjectAtPath("/100%25.htm"), "/100%.htm");
  EXPECT_EQ(pageText(chm->readObjectNamed("/PAGE.HTM")), page);
  EXPECT_EQ(pageText(chm->readObjectAtPath("/a%23b.htm")), page);
  EXPECT_EQ(chm->firstObjectNamed([](std::string_view name) { return name.ends_with(".mht"); }), "/docs/p.mht");

  ASSERT_TRUE(chm->uniqueID());
  EXPECT_EQ(chm->uniqueID()->size(), 32u);
  // System strings are read in the book's encoding; without one there are none.
  EXPECT_EQ(chm->title(chm->detectedTextEncoding()), "Forged");
  EXPECT_EQ(chm->title(base::kStringEncodingNone), "forged");  // the file's name
  EXPECT_EQ(chm->tableOfContentsPath(), "/toc.hhc");
  auto read = chm->readContents();
  ASSERT_TRUE(read && read->root);
  EXPECT_FALSE(read->spine);  // derived from the tree
  EXPECT_EQ(contentsLine(read->root), "Page=/page.htm Hash=/a%23b.htm#x Raw=/100%.htm ");
  EXPECT_EQ(chm->homePath(std::nullopt, chm->detectedTextEncoding()), "/Page.htm");

  // The reader's choice first, without reading the page; then the detector, the locale (0x409).
  int reads = 0;
  EXPECT_EQ(chm->encodingForPage(base::kWindowsCP1251StringEncoding, [&] { ++reads; return nullptr; }),
            base::kWindowsCP1251StringEncoding);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(chm->encodingForPage(base::kStringEncodingNone, kNoPage), base::kISOLatin1StringEncoding);
  EXPECT_EQ(chm->detectedTextEncoding(), base::kISOLatin1StringEncoding);

  EXPECT_TRUE(chm->isMHTPath("/docs/p.MHT"));
  EXPECT_FALSE(chm->isMHTPath("/Page.htm"));
  auto slices = chm->slicesOfObjectNamed("/docs/p.mht");
  ASSERT_TRUE(slices);
  std::string copied;
  unsigned char buffer[4];
  for (std::uint64_t offset = 0; offset < slices->length; offset += sizeof buffer) {
    std::uint64_t read = slices->readAt(offset, buffer, std::min<std::uint64_t>(sizeof buffer, slices->length - offset));
    copied.append(reinterpret_cast<const char*>(buffer), read);
  }
  EXPECT_EQ(copied, std::string(10, 'm'));
  EXPECT_FALSE(chm->slicesOfObjectNamed("/none.htm"));
}

// The reading order holds every spine item, also one whose href is escaped (libepub cannot read its
// page by that name) and those after it.
TEST(EPUBContainer, AnswersFromAForgedBookWithAnEscapedHref) {
  epub_forge::EPUBParts parts;
  parts.manifest = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                   "<item id=\"one\" href=\"one.xhtml\" media-type=\"application/xhtml+xml\"/>"
                   "<item id=\"two\" href=\"t%20wo.xhtml\" media-type=\"application/xhtml+xml\"/>"
                   "<item id=\"empty\" href=\"empty.xhtml\" media-type=\"application/xhtml+xml\"/>";
  parts.spine = "<itemref idref=\"one\"/><itemref idref=\"two\"/><itemref idref=\"empty\"/>";
  parts.navPoints += "<navPoint id=\"p2\" playOrder=\"2\"><navLabel><text>Two</text></navLabel>"
                     "<content src=\"t%20wo.xhtml#s\"/></navPoint>";
  parts.pages = {{"one.xhtml", parts.page}, {"t wo.xhtml", "two"}, {"empty.xhtml", ""}};
  testing_support::TempDir work;
  fs::path file = work.path() / "forged.epub";
  archive_fixtures::writeRawZip(file, parts.entries());
  auto epub = EPUBContainer::open(file.string());
  ASSERT_TRUE(epub);
  EXPECT_EQ(epub->bookType(), CHMBookTypeEPUB);

  auto read = epub->readContents();
  ASSERT_TRUE(read && read->root && read->spine);
  EXPECT_EQ(*read->spine, (std::vector<std::string>{"/one.xhtml", "/t wo.xhtml", "/empty.xhtml"}));
  EXPECT_EQ(contentsLine(read->root), "One=/one.xhtml Two=/t wo.xhtml#s ");
  EXPECT_EQ(epub->homePath(read->spine, base::kStringEncodingNone), "/one.xhtml");

  EXPECT_TRUE(epub->hasObjectNamed("/t wo.xhtml"));
  EXPECT_FALSE(epub->hasObjectNamed("/T wo.xhtml"));  // names keep their case
  EXPECT_EQ(epub->nameOfObjectAtPath("/t%20wo.xhtml"), "/t wo.xhtml");
  EXPECT_EQ(pageText(epub->readObjectAtPath("/t%20wo.xhtml")), "two");
  EXPECT_TRUE(epub->hasObjectNamed("/empty.xhtml"));  // an empty page exists...
  EXPECT_FALSE(epub->readObjectNamed("/empty.xhtml"));  // ...but has no bytes
  EXPECT_EQ(epub->firstObjectNamed([](std::string_view name) { return name.ends_with(".ncx"); }), "/toc.ncx");

  EXPECT_EQ(epub->uniqueID(), "Unspecified(BookId:urn:uuid:forged)");
  EXPECT_EQ(epub->title(base::kStringEncodingNone), "Forged");
  EXPECT_EQ(epub->metadataWithType(EPUB_TITLE), "Forged");
  EXPECT_EQ(epub->tableOfContentsPath(), std::nullopt);

  // Pages are UTF-8, whatever they say, and never read to tell.
  EXPECT_EQ(epub->encodingForPage(base::kWindowsCP1251StringEncoding,
                                  [] { ADD_FAILURE() << "page read"; return nullptr; }),
            base::kUTF8StringEncoding);
  EXPECT_TRUE(epub->pageContext().isEPUB);
  EXPECT_FALSE(epub->isRTLMode());
  EXPECT_EQ(epub->language(), "en");
  EXPECT_FALSE(epub->isMHTPath("/x.mht"));
  EXPECT_FALSE(epub->slicesOfObjectNamed("/one.xhtml"));
}
