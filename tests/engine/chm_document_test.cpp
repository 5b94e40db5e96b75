/*
 * Exercises CHMDocument end to end against books that buildCHM writes to disk, plus one shared
 * fixture file. The basic book is built once per suite in a static temporary directory, but SetUp
 * reopens it for every test, so per-test changes such as a user encoding never reach the next
 * test. The tests cover identity and encoding detection and how the encoding affects cached
 * strings, the contents tree and its path map, object lookup and URL building, the shared
 * current-document slot and its notifications, format choice by extension, and concurrent reads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/chm_document.h"
#include "engine/chm_system_records.h"
#include "platform/base/notification_center.h"
#include "tests/engine/book_fixtures.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using book_fixtures::buildCHM;

namespace {

// Opens the book through a file URL built from the path; the tests treat a null result as a
// failure to open.
std::shared_ptr<CHMDocument> open(const fs::path& file) {
  return CHMDocument::initWithFileURL(base::URL::fileURLWithPath(file.string()));
}

std::string text(const std::optional<base::Data>& data) {
  return data ? std::string(data->begin(), data->end()) : "<none>";
}

// Collects the titles of one level in order; an untitled item appears as "?" rather than being
// dropped, so the item counts still match in failure output.
std::vector<std::string> titles(const CHMTOCItemList& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item->title().value_or("?"));
  return out;
}

// The Russian book: [WINDOWS], locale 0x419, its texts in windows-1251.
class CHMBasicBook : public ::testing::Test {
 protected:
  // Builds the book once for the suite; the listed sources are written in WINDOWS-1251 so their
  // non-ASCII texts match the locale the project declares.
  static void SetUpTestSuite() {
    work = new testing_support::TempDir;
    file = buildCHM("chm-basic", work->path(),
                    {{"book.hhp", "WINDOWS-1251"}, {"toc.hhc", "WINDOWS-1251"}, {"cyr.htm", "WINDOWS-1251"}});
  }
  // The directory is held through a static pointer and deleted only here, so the file outlives
  // every test of the suite.
  static void TearDownTestSuite() { delete work; }
  // A fresh document per test keeps state such as the user encoding or collapsed items from
  // carrying over.
  void SetUp() override {
    doc = open(file);
    ASSERT_TRUE(doc);
  }
  static inline testing_support::TempDir* work;
  static inline fs::path file;
  std::shared_ptr<CHMDocument> doc;
};

}  // namespace

// With no user encoding set, textEncoding falls back to the one detected from the locale.
TEST_F(CHMBasicBook, IdentityTextsAndEncodingFromTheLocale) {
  EXPECT_EQ(doc->bookType(), CHMDocument::CHMBookTypeCHM);
  EXPECT_EQ(doc->detectedTextEncoding(), base::kWindowsCP1251StringEncoding);
  EXPECT_EQ(doc->userTextEncoding(), base::kStringEncodingNone);
  EXPECT_EQ(doc->textEncoding(), base::kWindowsCP1251StringEncoding);
  EXPECT_EQ(doc->title(), "Книга");
  EXPECT_EQ(doc->homePath(), "/b.htm");  // the window's home page wins over #SYSTEM's
  EXPECT_EQ(doc->tableOfContentsPath(), "/toc.hhc");
  ASSERT_TRUE(doc->uniqueID());
  EXPECT_EQ(doc->uniqueID()->size(), 32u);
  EXPECT_EQ(doc->encodedUniqueID(), doc->uniqueID());
  EXPECT_FALSE(doc->isRTLMode());

  // The title depends on the encoding: another one drops the cached title.
  doc->setUserTextEncoding(base::kISOLatin1StringEncoding);
  EXPECT_EQ(doc->textEncoding(), base::kISOLatin1StringEncoding);
  // The same stored bytes decoded as ISO Latin-1 give another string; that the title changes
  // proves the cached value was dropped rather than reused.
  EXPECT_EQ(doc->title(), "Êíèãà");
  // Clearing the user encoding returns to the detected one, and the title is decoded again.
  doc->setUserTextEncoding(base::kStringEncodingNone);
  EXPECT_EQ(doc->title(), "Книга");
}

// The root is a synthetic item with no title or path; its children are the top level of the
// contents file.
TEST_F(CHMBasicBook, ContentsTreeSpineAndPathMap) {
  auto root = doc->rootTOCItem();
  ASSERT_TRUE(root);
  EXPECT_FALSE(root->title());
  EXPECT_FALSE(root->path());
  ASSERT_TRUE(root->children());
  const auto& top = *root->children();
  EXPECT_EQ(titles(top), (std::vector<std::string>{"A", "C", "D", "A again", "Missing", "Глава", "Deep"}));
  EXPECT_EQ(titles(*top[0]->children()), (std::vector<std::string>{"A1", "A2"}));
  EXPECT_EQ(top[0]->children()->at(0)->path(), "/a.htm#s1");
  EXPECT_EQ(top[0]->children()->at(1)->level(), 1u);
  EXPECT_EQ(top[0]->level(), 0u);
  EXPECT_FALSE(top[4]->path());  // the missing page
  EXPECT_EQ(top[6]->path(), "/dir/deep.htm");
  // Counts descendants without the root: seven top-level items plus A1 and A2 give 9.
  EXPECT_EQ(root->numberOfAllItems(), 9u);

  ASSERT_TRUE(doc->spine());
  // One path per top-level item that has one, in order: repeats are kept (A and "A again" both
  // give /a.htm), the missing page is skipped, and children such as A1 are absent.
  EXPECT_EQ(*doc->spine(),
            (std::vector<std::string>{"/a.htm", "/b.htm", "/c.htm#x", "/a.htm", "/cyr.htm", "/dir/deep.htm"}));

  // Every item starts expanded; collapsing the root leaves the top level.
  for (const auto& item : root->expandedChildren()) EXPECT_TRUE(item->isExpanded());
  // All nine descendants are listed because every level starts expanded.
  EXPECT_EQ(root->expandedChildren().size(), 9u);
  // Collapsing answers the items left visible, which are just the top level.
  EXPECT_EQ(titles(root->collapseChildren()), titles(top));
  EXPECT_EQ(root->expandedChildren().size(), top.size());
  // Still 9 after the collapse, so this count does not follow the root's expanded flag.
  EXPECT_EQ(root->allExpandedChildren().size(), 9u);

  const auto& map = *doc->tableOfContentsPathItemMap();
  EXPECT_EQ(map.at("/a.htm")->title(), "A again");  // a later item replaces an earlier one
  EXPECT_EQ(map.at("/a.htm#s1")->title(), "A1");
  EXPECT_TRUE(map.at("/c.htm")->title() == "C" || map.at("/c.htm")->title() == "D");  // alias
  EXPECT_EQ(map.size(), 8u);

  struct Lookup { std::optional<std::string> path; std::optional<std::string> title; };
  // A fragment not in the map (#zz) falls back to the item for the bare page, and "dir/./deep.htm"
  // is normalised to the stored "/dir/deep.htm"; unknown, empty and absent paths give no item.
  const Lookup lookups[] = {
      {"/a.htm#s1", "A1"},  {"/a.htm#zz", "A again"}, {"/c.htm", "C"},      {"dir/./deep.htm", "Deep"},
      {"/nowhere.htm", {}}, {"", {}},                 {std::nullopt, {}},
  };
  for (const auto& l : lookups) {
    auto item = doc->TOCItemAtRelativePath(l.path);
    if (!l.title) {
      EXPECT_FALSE(item) << l.path.value_or("<none>");
    } else if (l.path == "/c.htm") {
      EXPECT_TRUE(item);
    } else {
      ASSERT_TRUE(item) << *l.path;
      EXPECT_EQ(item->title(), l.title);
    }
  }
}

TEST_F(CHMBasicBook, ObjectsPathsAndPageURLs) {
  EXPECT_TRUE(doc->objectExistsOnPath("/a.htm"));
  EXPECT_TRUE(doc->objectExistsOnPath("/#SYSTEM"));
  EXPECT_FALSE(doc->objectExistsOnPath("/nope.htm"));
  EXPECT_FALSE(doc->objectExistsOnPath(""));
  // The bare folder path "/" resolves to the home page, /b.htm.
  EXPECT_EQ(text(doc->rawDataWithObjectPath("/")), text(doc->rawDataWithObjectPath("/b.htm")));
  // Percent-escapes are decoded before the lookup, so %2F reaches the same object as "/".
  EXPECT_EQ(text(doc->rawDataWithObjectPath("/dir%2Fdeep.htm")), text(doc->rawDataWithObjectPath("/dir/deep.htm")));
  EXPECT_EQ(text(doc->rawDataWithObjectPath("/b.htm")), "<html><head><title>B</title></head><body>Page B</body></html>\n");
  // An escape with bad hex digits ("%zz") or cut short ("%2") makes the lookup fail rather than
  // being kept literally.
  for (const char* none : {"", "/nope.htm", "/a%zz.htm", "/a%2"}) EXPECT_FALSE(doc->rawDataWithObjectPath(none)) << none;
  EXPECT_FALSE(doc->dataWithObjectPath(std::nullopt));
  // A page is served prepared (its head gains at least the viewport); other objects as stored.
  EXPECT_NE(text(doc->dataWithObjectPath("/a.htm")).find("id='tomelet-viewport'></head>"), std::string::npos);
  EXPECT_FALSE(doc->dataWithObjectPath("/page.mht"));  // MHT pages are not unpacked yet

  struct Kind { const char* path; bool html; bool mht; };
  // Extension case is ignored (".XHTML"), yet page.asp and plain.asp differ, so the extension
  // alone does not decide every case; "/" counts as HTML.
  const Kind kinds[] = {
      {"/a.htm", true, false},      {"/x.XHTML", true, false},   {"/x.shtml", true, false},
      {"/p.mht", true, true},       {"/p.mhtml", true, true},    {"/page.asp", true, false},
      {"/plain.asp", false, false}, {"/missing.php", false, false}, {"/style.css", false, false},
      {"/", true, false},
  };
  for (const auto& k : kinds) {
    EXPECT_EQ(doc->isHTMLPath(k.path), k.html) << k.path;
    EXPECT_EQ(doc->isMHTPath(k.path), k.mht) << k.path;
  }

  // An empty or absent path gives the fixed 404 URL; otherwise the unique ID becomes the host, the
  // path is percent-escaped (space to %20) and the fragment is kept.
  EXPECT_EQ(doc->protocolURLForPath("").absoluteString(), "tomelet://404");
  EXPECT_EQ(doc->protocolURLForPath(std::nullopt).absoluteString(), "tomelet://404");
  EXPECT_EQ(doc->protocolURLForPath("/a b.htm#x").absoluteString(), "tomelet://" + *doc->uniqueID() + "/a%20b.htm#x");
  EXPECT_EQ(doc->protocolURLForTOCItem(*doc->TOCItemAtRelativePath("/b.htm")).absoluteString(),
            "tomelet://" + *doc->uniqueID() + "/b.htm");
}

// This book has no window records and no locale, so every value must come from #SYSTEM records or
// from fallbacks.
TEST(CHMDocumentSystem, WithoutWindowsEverythingComesFromSystemRecords) {
  testing_support::TempDir work;
  auto doc = open(buildCHM("chm-system", work.path()));
  ASSERT_TRUE(doc);
  // No locale: strings cannot be decoded, so the title falls back to the file name...
  EXPECT_EQ(doc->detectedTextEncoding(), base::kStringEncodingNone);
  EXPECT_EQ(doc->title(), "book");
  EXPECT_EQ(doc->homePath(), "/start.htm");  // the first spine page
  EXPECT_EQ(doc->tableOfContentsPath(), "/contents.hhc");
  // ...until the reader picks one.
  doc->setUserTextEncoding(base::kUTF8StringEncoding);
  EXPECT_EQ(doc->title(), "System Title");
  // The first argument names a window field and the second a #SYSTEM code; with no windows, the
  // #SYSTEM value is the answer.
  EXPECT_EQ(doc->stringWithOffset(kCHMWindowHomePage, kCHMSystemHomePage), "/start.htm");
  EXPECT_EQ(doc->stringWithOffset(kCHMWindowContentsFile, kCHMSystemContentsFile), "/contents.hhc");
  ASSERT_TRUE(doc->spine());
  EXPECT_EQ(*doc->spine(), std::vector<std::string>{"/start.htm"});
}

// Opens a prebuilt fixture; the expected identifier is a fixed hex string, so any change to how
// the ID is derived fails here.
TEST(CHMDocumentPutty, ABookFromTheOriginalCompiler) {
  auto doc = open(testing_support::sharedFixture("putty.chm"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->uniqueID(), "BE27998BF065471213DCBE5FD3F02755");
  EXPECT_EQ(doc->detectedTextEncoding(), base::kISOLatin1StringEncoding);
  EXPECT_EQ(doc->title(), "PuTTY User Manual");
  EXPECT_EQ(doc->homePath(), "/index.html");
  EXPECT_EQ(doc->tableOfContentsPath(), "/putty.hhc");
  ASSERT_TRUE(doc->rootTOCItem() && doc->rootTOCItem()->children());
  EXPECT_EQ(doc->rootTOCItem()->children()->front()->title(), "PuTTY User Manual");
  ASSERT_TRUE(doc->spine());
  EXPECT_GT(doc->spine()->size(), 400u);
  EXPECT_EQ(doc->spine()->front(), "/index.html");
  // The page's best encoding is ASCII while the book's detected one is Latin-1, so the answer is
  // judged per page rather than copied from the book.
  EXPECT_EQ(doc->bestMatchingEncodingForHTMLPath("/index.html"), base::kASCIIStringEncoding);
}

// The identifier is taken from #SYSTEM, not from the whole file, so files that differ elsewhere
// must share it.
TEST(CHMDocumentIdentity, FilesThatDifferOnlyOutsideSystemShareTheIdentifier) {
  testing_support::TempDir work;
  fs::path first = buildCHM("chm-system", work.path());
  fs::path second = work.path() / "copy.chm";
  fs::copy_file(first, second);
  // chmcmd stores a README object uncompressed; changing it leaves #SYSTEM alone.
  std::string bytes = book_fixtures::readFile(second);
  auto readme = bytes.find("This archive was not made");
  ASSERT_NE(readme, std::string::npos);
  // Changes a single byte of the stored text in place, so the file length and every offset stay
  // the same.
  bytes[readme] = 'C';
  book_fixtures::writeFile(second, bytes);
  ASSERT_NE(book_fixtures::readFile(first), book_fixtures::readFile(second));
  auto a = open(first), b = open(second);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->uniqueID(), b->uniqueID());
  // Opening the same file again gives the same identifier.
  EXPECT_EQ(open(first)->uniqueID(), a->uniqueID());
}

// An observer with a null sender receives the notification whatever the sender; its object is the
// new document pointer, or null when the slot is cleared.
TEST(CHMDocumentCurrent, TheSlotPostsItsChanges) {
  testing_support::TempDir work;
  auto doc = open(buildCHM("chm-system", work.path()));
  std::vector<const void*> seen;
  auto& center = base::NotificationCenter::defaultCenter();
  auto token = center.addObserver(kCHMCurrentDocumentDidChangeNotification, nullptr,
                                  [&](const base::Notification& n) { seen.push_back(n.object); });
  CHMDocument::setCurrentDocument(doc);
  EXPECT_EQ(CHMDocument::currentDocument(), doc);
  CHMDocument::setCurrentDocument(nullptr);
  EXPECT_EQ(CHMDocument::currentDocument(), nullptr);
  center.removeObserver(token);
  // One notification per set call, in call order, including the one that clears the slot.
  EXPECT_EQ(seen, (std::vector<const void*>{doc.get(), nullptr}));
}

TEST(CHMDocumentOpening, ExtensionDecidesTheFormat) {
  testing_support::TempDir work;
  fs::path chm = buildCHM("chm-system", work.path());
  // Any extension but "epub" is tried as CHM.
  fs::path renamed = work.path() / "book.dat";
  fs::copy_file(chm, renamed);
  auto doc = open(renamed);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->bookType(), CHMDocument::CHMBookTypeCHM);
  fs::path asEPUB = work.path() / "book.chm.EPUB";
  fs::copy_file(chm, asEPUB);
  // Only the last extension counts and case is ignored, so ".chm.EPUB" is read as EPUB and fails.
  EXPECT_FALSE(open(asEPUB));  // read as an EPUB, which it is not
}

// Four threads read the same 60 pages while flipping the shared current-document slot, and the
// main thread keeps changing the user encoding and rereading the title; a count of zero mismatches
// shows reads were not mixed up.
TEST(CHMDocumentThreads, ReadsFromSeveralThreadsAreSerialised) {
  auto doc = open(testing_support::sharedFixture("putty.chm"));
  ASSERT_TRUE(doc);
  std::vector<std::string> paths(doc->spine()->begin(), doc->spine()->begin() + 60);
  std::vector<std::string> expected;
  // The expected bodies are read single-threaded first, before any reader starts.
  for (const auto& path : paths) expected.push_back(text(doc->rawDataWithObjectPath(path)));
  std::vector<std::thread> readers;
  std::atomic<int> mismatches = 0;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      for (size_t i = 0; i < paths.size(); ++i) {
        // Each thread starts 15 pages further on, so threads hit different objects at the same
        // moment: thread 2 at i = 50 reads (50 + 30) % 60 = 20.
        size_t k = (i + static_cast<size_t>(t) * 15) % paths.size();
        if (text(doc->rawDataWithObjectPath(paths[k])) != expected[k]) ++mismatches;
        (void)doc->bestMatchingEncodingForHTMLPath(paths[k]);
        CHMDocument::setCurrentDocument(t % 2 ? doc : nullptr);
        (void)CHMDocument::currentDocument();
      }
    });
  }
  for (int i = 0; i < 20; ++i) {
    doc->setUserTextEncoding(i % 2 ? base::kUTF8StringEncoding : base::kStringEncodingNone);
    (void)doc->title();
  }
  for (auto& reader : readers) reader.join();
  // Clears the slot so no later test sees this document as current.
  CHMDocument::setCurrentDocument(nullptr);
  EXPECT_EQ(mismatches, 0);
}
