/*
 * Tests how a CHMDocument unpacks MHT pages stored in a book into folders on disk, then serves the
 * page and its parts from those folders. The book is generated once per suite in a temporary
 * folder. Each test gets its own TempHome and a freshly opened document, with the main RunLoop on
 * a virtual clock. Unpacks run on the document's mhtOperationQueue and report back through a
 * callback that the main loop delivers, so tests call loadMHTAtPath and then turn the loop until
 * that callback has run. Other tests check the folder naming of CHMMHTFolders and CHMMHTPartFile
 * directly, plus encoding choice, failed and hostile unpacks, queue replacement and raw copies.
 */
#include <gtest/gtest.h>

#include <future>

#include "engine/chm_document.h"
#include "engine/mht_folders.h"
#include "platform/dispatch/operation.h"
#include "tests/engine/book_fixtures.h"
#include "tests/support/temp_home.h"
#include "toolkit/foundation/folder_extensions.h"
#include "toolkit/foundation/string_extensions.h"

namespace fs = std::filesystem;
using dispatch::RunLoop;

namespace {

std::string text(const std::optional<base::Data>& d) { return d ? std::string(d->begin(), d->end()) : "<none>"; }

// A book with two MHT pages, one that cannot be unpacked, and an ordinary page.
class MHTPages : public ::testing::Test {
 protected:
  // Builds the book once for every test in the suite. other.mht and third.mht are copies of
  // page.mht, so the queue test can load separate pages with known content. bad.mht is built from
  // the no-html fixture and hostile.mht from the hostile one.
  static void SetUpTestSuite() {
    // work is a raw static pointer so the folder outlives every test; it is removed only in
    // TearDownTestSuite.
    work = new testing_support::TempDir;
    std::string page = book_fixtures::readFile(testing_support::sourceFixture("mht/page.mht"));
    std::string noHTML = book_fixtures::readFile(testing_support::sourceFixture("mht/no-html.mht"));
    std::string hostile = book_fixtures::readFile(testing_support::sourceFixture("mht/hostile.mht"));
    book = book_fixtures::generateCHM(work->path() / "mht",
                                      {{"index.htm", "<html><body>home</body></html>"},
                                       {"docs/page.mht", page},
                                       {"docs/other.mht", page},
                                       {"docs/third.mht", page},
                                       {"docs/bad.mht", noHTML},
                                       {"docs/hostile.mht", hostile}},
                                      {{"Home", "index.htm"}, {"Page", "docs/page.mht"}});
  }
  static void TearDownTestSuite() { delete work; }
  void SetUp() override {
    RunLoop::main().useVirtualClockForTesting();
    // A new TempHome is made before the document is opened, so each test starts with no page
    // unpacked by an earlier test.
    home = std::make_unique<testing_support::TempHome>();
    doc = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(book.string()));
    ASSERT_TRUE(doc);
  }

  // Loads a page and runs the main loop until its callback has run.
  bool loadAndWait(const std::string& path) {
    bool called = false;
    // The callback counts only if it reports this very path, so a callback for some other page
    // cannot end the wait.
    doc->loadMHTAtPath(path, [&](const std::string& p) { called = p == path; });
    // The tests assert on runUntil's result, which is true once the callback has run within the
    // limit of 30.
    return RunLoop::main().runUntil([&] { return called; }, 30);
  }

  static inline testing_support::TempDir* work;
  static inline fs::path book;
  std::unique_ptr<testing_support::TempHome> home;
  std::shared_ptr<CHMDocument> doc;
};

}  // namespace

TEST(MHTFolders, NamesPerBookAndPageAndCheckedPartRequests) {
  // The digest is taken from the decoded path without its fragment: "/docs/page%20one.mht#top" is
  // hashed as "/docs/page one.mht".
  auto f = CHMMHTFolders::forPage("/root", "/caches", "BOOK", "/docs/page%20one.mht#top");
  ASSERT_TRUE(f);
  const std::string d = wpj_MD5String("/docs/page one.mht");
  EXPECT_EQ(f->digest, d);
  EXPECT_EQ(f->pageFile, fs::path("/root/BOOK") / d / d);
  // The staging folder is the page folder's name with "__" appended, beside it under the book's
  // folder.
  EXPECT_EQ(f->stagingFolder, fs::path("/root/BOOK") / (d + "__"));
  EXPECT_EQ(f->partsFolderName, d + "|tomelet_mht_parts");
  EXPECT_EQ(f->rawCopy, fs::path("/caches") / ("BOOK-" + d));
  // A "%" that decodes to nothing is part of the name, as in every object look-up.
  EXPECT_EQ(CHMMHTFolders::forPage("/root", "/caches", "BOOK", "/100%.mht")->digest, wpj_MD5String("/100%.mht"));
  // "%25" decodes to "%", so "/100%25.mht" lands on the same digest as the literal "/100%.mht"
  // above.
  EXPECT_EQ(CHMMHTFolders::forPage("/root", "/caches", "BOOK", "/100%25.mht")->digest, wpj_MD5String("/100%.mht"));
  // The book ID is used as a path component under the root, so ".." or an ID holding "/" gives no
  // folders at all.
  EXPECT_FALSE(CHMMHTFolders::forPage("/root", "/caches", "..", "/a.mht"));
  EXPECT_FALSE(CHMMHTFolders::forPage("/root", "/caches", "a/b", "/a.mht"));

  const std::string parts = d + "|tomelet_mht_parts";
  // A part request finds its page folder from the digest in front of "|tomelet_mht_parts", not
  // from the folders before that; the "/100%/" request further down still maps to d.
  EXPECT_EQ(CHMMHTPartFile("/root", "BOOK", "/docs/" + parts + "/1_logo.png"),
            fs::path("/root/BOOK") / d / parts / "1_logo.png");
  // The "|" may also arrive percent-encoded as "%7C" and maps to the same file.
  EXPECT_EQ(CHMMHTPartFile("/root", "BOOK", "/docs/" + d + "%7Ctomelet_mht_parts/1_logo.png"),
            fs::path("/root/BOOK") / d / parts / "1_logo.png");
  EXPECT_EQ(CHMMHTPartFile("/root", "BOOK", "/100%/" + parts + "/1_logo.png"), fs::path("/root/BOOK") / d / parts / "1_logo.png");
  // Each of these is refused: no digest before the marker, an extra "|", ".." as the digest, ".."
  // as the file name (also when escaped as %2E%2E), and an escape that cannot be decoded. Unlike
  // forPage, "%ZZ" is not kept literally here.
  for (const std::string& bad : std::vector<std::string>{"/docs/tomelet_mht_parts/x.png", "/docs/" + d + "|a|tomelet_mht_parts/x.png",
                                 "/docs/..|tomelet_mht_parts/x.png", "/docs/" + parts + "/..",
                                 "/docs/" + parts + "/%2E%2E", "/docs/" + parts + "/%ZZ"})
    EXPECT_FALSE(CHMMHTPartFile("/root", "BOOK", bad)) << bad;
  EXPECT_FALSE(CHMMHTPartFile("/root", "..", "/docs/" + parts + "/1_logo.png"));
}

TEST_F(MHTPages, UnpacksOnceAndServesPageAndPartsFromDisk) {
  const std::string path = "/docs/page.mht";
  // Before the unpack the path is known as MHT but nothing is served for it, so dataWithObjectPath
  // never falls back to the packed object.
  EXPECT_TRUE(doc->isMHTPath(path));
  EXPECT_FALSE(doc->isMHTAvailableAtPath(path));
  EXPECT_FALSE(doc->dataWithObjectPath(path));
  ASSERT_TRUE(loadAndWait(path));
  ASSERT_TRUE(doc->isMHTAvailableAtPath(path));

  const std::string d = wpj_MD5String(path);
  // Unpacked pages live at <extraction root>/<uniqueID>/<digest>/<digest>, with the digest taken
  // from the object path.
  fs::path bookFolder = fs::path(doc->mhtExtrationURL().path()) / *doc->uniqueID();
  EXPECT_EQ(doc->mhtExtrationURL().path(), (fs::path(wpj_appLibraryURL().path()) / "WPJKIT.PRIVATE_DOCUMENTS").string());
  EXPECT_EQ(doc->pathForExtractedMHT(path), (bookFolder / d / d).string());
  // Once the unpack succeeds, the staging folder is gone, while the raw copy in caches, named
  // "<uniqueID>-<digest>", stays.
  EXPECT_FALSE(fs::exists(bookFolder / (d + "__")));
  EXPECT_TRUE(fs::exists(fs::path(wpj_appCachesURL().path()) / (*doc->uniqueID() + "-" + d)));

  // The served page is the unpacked HTML: quoted-printable text is decoded and part references are
  // rewritten relative to the page, with "|" written as %7C.
  std::string page = text(doc->dataWithObjectPath(path));
  EXPECT_NE(page.find("Caf\xC3\xA9 au lait"), std::string::npos) << page;
  EXPECT_NE(page.find("src=\"" + d + "%7Ctomelet_mht_parts/1_logo.png\""), std::string::npos) << page;
  // Parts are served from the parts folder whether the request spells the marker with "|" or
  // "%7C"; a name not in the folder gives nothing.
  EXPECT_EQ(text(doc->dataWithObjectPath("/docs/" + d + "|tomelet_mht_parts/1_logo.png")),
            std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(text(doc->dataWithObjectPath("/docs/" + d + "%7Ctomelet_mht_parts/1_logo.png")),
            std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_FALSE(doc->dataWithObjectPath("/docs/" + d + "|tomelet_mht_parts/missing.png"));
  // Plain text comes from the unpacked page rather than the packed object, and no markup remains
  // in it.
  std::string plain = doc->plainTextForHTMLAtObjectPath(path).value_or("");
  EXPECT_NE(plain.find("au laitother"), std::string::npos) << plain;  // the unpacked page's text
  EXPECT_EQ(plain.find("<"), std::string::npos) << plain;

  // Already unpacked: nothing is queued for it and no callback comes, while a later page's does.
  bool calledAgain = false;
  doc->loadMHTAtPath(path, [&](const std::string&) { calledAgain = true; });
  // Wait for the queue, then turn the loop once, so any callback posted to the main loop would
  // have run before the check.
  doc->mhtOperationQueue()->waitUntilAllOperationsAreFinished();
  RunLoop::main().runFor(0);
  EXPECT_FALSE(calledAgain);
}

TEST(MHTPageEncoding, TheUnpackedPageChoosesTheLabelNotThePackedObject) {
  // A Russian book holding a windows-1251 page packed as quoted-printable: the packed object is
  // plain ASCII, the page is not.
  testing_support::TempHome home;
  testing_support::TempDir work;
  // The page is written in UTF-8 and then converted in place to windows-1251, so its letters
  // become single bytes above 0x7F.
  fs::path source = work.path() / "page.txt";
  book_fixtures::writeFile(source, "<html><body><p>Съешь же ещё этих мягких французских булок, да выпей чаю. Широкая "
                                 "электрификация южных губерний даст мощный толчок подъёму сельского хозяйства.</p></body></html>");
  book_fixtures::convertFile(source, "WINDOWS-1251");
  std::string page = book_fixtures::readFile(source), quoted;
  // Hand-made quoted-printable: each byte at or above 0x80, and each "=", becomes "=" plus two hex
  // digits, so byte 0xE0 gives "=E0"; other bytes are copied as they are.
  for (unsigned char c : page) {
    char escape[4];
    // escape holds the three characters plus the terminating NUL.
    std::snprintf(escape, sizeof escape, "=%02X", c);
    quoted += c < 0x80 && c != '=' ? std::string(1, static_cast<char>(c)) : std::string(escape);
    // A soft line break "=\n" goes in once the current line passes 70 characters, so the packed
    // object stays in short ASCII lines.
    if (quoted.size() - quoted.rfind('\n') > 70) quoted += "=\n";
  }
  std::string mht = "MIME-Version: 1.0\nContent-Type: multipart/related; type=\"text/html\"; boundary=\"B\"\n\n--B\n"
                    "Content-Type: text/html; charset=\"windows-1251\"\nContent-Transfer-Encoding: quoted-printable\n"
                    "Content-Location: http://example.org/page.html\n\n" + quoted + "\n--B--\n";
  fs::path folder = work.path() / "book";
  book_fixtures::generateCHM(folder, {{"index.htm", "<html><body>home</body></html>"}, {"page.mht", mht}},
                             {{"Home", "index.htm"}, {"Page", "page.mht"}});
  // Adds a Language line to the project file before compiling; the document then detects
  // windows-1251, as asserted below.
  book_fixtures::replaceInFile(folder / "book.hhp", "Title=Generated\n", "Title=Generated\nLanguage=0x419\n");
  auto doc = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(book_fixtures::compileCHM(folder).string()));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->detectedTextEncoding(), base::kWindowsCP1251StringEncoding);
  RunLoop::main().useVirtualClockForTesting();
  bool unpacked = false;
  doc->loadMHTAtPath("/page.mht", [&](const std::string&) { unpacked = true; });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return unpacked; }, 30));
  ASSERT_TRUE(doc->isMHTAvailableAtPath("/page.mht"));

  // Both the best match and the served object's encoding are windows-1251, even though the packed
  // object itself is plain ASCII.
  EXPECT_EQ(doc->bestMatchingEncodingForHTMLPath("/page.mht"), base::kWindowsCP1251StringEncoding);
  auto served = doc->preparedObjectWithPath("/page.mht");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->encoding, base::kWindowsCP1251StringEncoding);
  // Offset 15 skips "<html><body><p>" (6+6+3 bytes), so the 40 bytes compared are windows-1251
  // letters of the page, found unchanged in the served data.
  EXPECT_NE(text(served->data).find(page.substr(15, 40)), std::string::npos);  // the page's own bytes
}

TEST_F(MHTPages, FailedUnpackCallsBackLeavesNothingAndIsTriedAgain) {
  const std::string path = "/docs/bad.mht";
  const std::string d = wpj_MD5String(path);
  fs::path bookFolder = fs::path(doc->mhtExtrationURL().path()) / *doc->uniqueID();
  // A staging folder left by an interrupted unpack, with a stray file in it.
  book_fixtures::writeFile(bookFolder / (d + "__") / "stray", "x");
  // Two rounds. The first shows that the stray staging folder is removed and no page folder is
  // left. The second shows that the failure is not remembered and the callback still comes.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ASSERT_TRUE(loadAndWait(path)) << attempt;
    EXPECT_FALSE(doc->isMHTAvailableAtPath(path));
    EXPECT_FALSE(fs::exists(bookFolder / d));
    EXPECT_FALSE(fs::exists(bookFolder / (d + "__")));
    EXPECT_FALSE(doc->dataWithObjectPath(path));
  }
  // An object that is not in the book cannot be copied either.
  ASSERT_TRUE(loadAndWait("/docs/missing.mht"));
  // The callback still came for the missing object, yet nothing became available.
  EXPECT_FALSE(doc->isMHTAvailableAtPath("/docs/missing.mht"));
}

TEST_F(MHTPages, HostilePartNamesStayInsideThePageFolder) {
  const std::string path = "/docs/hostile.mht";
  ASSERT_TRUE(loadAndWait(path));
  ASSERT_TRUE(doc->isMHTAvailableAtPath(path));
  // The page folder is the page file's parent, <root>/<uniqueID>/<digest>.
  fs::path pageFolder = fs::path(*doc->pathForExtractedMHT(path)).parent_path();
  std::size_t files = 0;
  // Every regular file anywhere under the extraction root must lie inside the page folder; a
  // relative path starting with ".." would mean it escaped.
  for (const auto& e : fs::recursive_directory_iterator(doc->mhtExtrationURL().path())) {
    if (!e.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(fs::relative(e.path(), pageFolder).string().rfind("..", 0), std::string::npos) << e.path();
  }
  EXPECT_EQ(files, 4u);  // the page and its three parts
}

TEST_F(MHTPages, ANewLoadDropsTheWaitingOneAndAClosedBookDropsItsWork) {
  // A block that waits on a promise keeps the queue busy, so the loads below stay queued; started
  // makes sure the block is already running before they are added.
  auto queue = doc->mhtOperationQueue();
  std::promise<void> started, release;
  auto gate = release.get_future().share();
  queue->addOperationWithBlock([&started, gate] {
    started.set_value();
    gate.wait();
  });
  started.get_future().wait();  // the queue is busy: what follows waits

  bool otherCalled = false, thirdCalled = false;
  // While other.mht is still waiting, the load of third.mht takes its place, so other's callback
  // never comes and it is never unpacked.
  doc->loadMHTAtPath("/docs/other.mht", [&](const std::string&) { otherCalled = true; });
  doc->loadMHTAtPath("/docs/third.mht", [&](const std::string&) { thirdCalled = true; });
  release.set_value();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return thirdCalled; }, 30));
  // After third's callback, the queue and loop are drained so that a late callback for other would
  // show up.
  queue->waitUntilAllOperationsAreFinished();
  RunLoop::main().runFor(0);
  EXPECT_FALSE(otherCalled);
  EXPECT_FALSE(doc->isMHTAvailableAtPath("/docs/other.mht"));
  EXPECT_TRUE(doc->isMHTAvailableAtPath("/docs/third.mht"));

  // The book goes away while an unpack waits: it is dropped and the book is not kept open by it.
  std::promise<void> started2, release2;
  auto gate2 = release2.get_future().share();
  queue->addOperationWithBlock([&started2, gate2] {
    started2.set_value();
    gate2.wait();
  });
  started2.get_future().wait();
  bool pageCalled = false;
  doc->loadMHTAtPath("/docs/page.mht", [&](const std::string&) { pageCalled = true; });
  // weak shows that doc.reset() freed the document at once, so the waiting unpack holds no strong
  // reference to it.
  std::weak_ptr<CHMDocument> weak = doc;
  doc.reset();
  EXPECT_TRUE(weak.expired());
  release2.set_value();
  queue->waitUntilAllOperationsAreFinished();
  RunLoop::main().runFor(0);
  EXPECT_FALSE(pageCalled);
}

TEST_F(MHTPages, RawCopyAppendsTheWholeObject) {
  testing_support::TempDir dir;
  fs::path file = dir.path() / "copy";
  // The raw copy is the packed object byte for byte, not the unpacked page.
  ASSERT_TRUE(doc->extractRawDataToFile(file.string(), "/docs/page.mht"));
  EXPECT_EQ(book_fixtures::readFile(file), book_fixtures::readFile(testing_support::sourceFixture("mht/page.mht")));
  EXPECT_TRUE(doc->extractRawDataToFile(file.string(), "/"));  // the home page, appended
  // The home page "<html><body>home</body></html>" is 30 bytes (6+6+4+7+7), and the file grows by
  // exactly that, so extractRawDataToFile appends rather than overwrites.
  EXPECT_EQ(book_fixtures::readFile(file).size(),
            book_fixtures::readFile(testing_support::sourceFixture("mht/page.mht")).size() + 30);
  // Both a missing object and a target in a folder that does not exist give false.
  EXPECT_FALSE(doc->extractRawDataToFile(file.string(), "/docs/missing.mht"));
  EXPECT_FALSE(doc->extractRawDataToFile((dir.path() / "no" / "such").string(), "/docs/page.mht"));
}
