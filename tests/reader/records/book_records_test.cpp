/*
 * Tests the stored reader records (books, highlights, bookmarks and read positions) and
 * CHMReaderState, which links an open CHMDocument to its book record. Each test builds a BookHome,
 * copies the sample CHM into its Documents folder and adds it through the shared WPJFMDataCenter.
 * The tests save the center's main context and then reset it, so lookups read what was persisted.
 * Some tests change the SQLite store directly to make a save fail, or back it up and restore it to
 * check that a reused row key does not lead to the wrong record. The main-thread death tests are
 * built only when TOMELET_MAIN_THREAD_CHECKS is set.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "engine/chm_document.h"
#include "filelib/wpjfm_data_center.h"
#include "reader/chm_reader_state.h"
#include "reader/chm_records.h"
#include "tests/reader/reader_environment.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;

namespace {

// A fresh home whose Documents holds a copy of a sample book, and the shared data center on it.
struct BookHome : reader_testing::ReaderEnvironment {
  // Empty defaults: the program's defaults are not registered for these record tests, while the
  // library gives the data center its store.
  BookHome() : ReaderEnvironment(testing_support::EnvironmentOptions().withLibrary(), Defaults::Empty) {}

  // Fetched from the shared center on every call, so it answers the new context after
  // resetMainManagedObjectContext.
  std::shared_ptr<store::Context> context() const { return WPJFMDataCenter::sharedCenter()->mainManagedObjectContext(); }

  std::shared_ptr<CHMFile> addBook(const std::string& filename = "putty.chm") {
    // copy_file without options fails if the target exists, so each file name can be added only
    // once per home. The uid becomes the record's global identifier, which is why the first check
    // reads "putty.chm".
    fs::copy_file(testing_support::sharedFixture("putty.chm"), home.documents() / filename);
    auto url = base::URL::fileURLWithPath((home.documents() / filename).string());
    // Null if the center hands back a record that is not a CHMFile.
    return std::dynamic_pointer_cast<CHMFile>(
        WPJFMDataCenter::sharedCenter()->addFileWithURL(url, CHMFile::kEntityName, {{"title", "PuTTY"}, {"uid", filename}}, nullptr));
  }
  std::shared_ptr<CHMAnnotation> addHighlight(const std::shared_ptr<CHMFile>& book, const std::string& id) {
    // Inserted and linked but not saved; tests save when they need the record in the store.
    auto highlight = std::dynamic_pointer_cast<CHMAnnotation>(context()->insertNewObjectForEntityForName(CHMAnnotation::kEntityName));
    highlight->setId(id);
    highlight->setPagePath("/index.html");
    book->addAnnotation(highlight);
    return highlight;
  }
  // The book's folder of unpacked MHT pages, made as an unpack would.
  fs::path makeMHTFolder(const fs::path& book) {
    // The folder path comes from a document opened on the book file, so the book must still exist
    // when this is called.
    auto document = CHMDocument::initWithFileURL(base::URL::fileURLWithPath(book.string()));
    fs::path folder = document->mhtBookFolderURL()->path();
    fs::create_directories(folder / "page");
    std::ofstream(folder / "page" / "page.html") << "<p>";
    return folder;
  }

};

// Renaming a table the store writes to makes the next save fail; calling it again with the names
// swapped undoes this. ASSERT here returns only from this helper.
void renameTable(const fs::path& store, const char* from, const char* to) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
  std::string sql = std::string("ALTER TABLE ") + from + " RENAME TO " + to;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

}  // namespace

TEST(CHMFile, NewRecordsAndLookUps) {
  BookHome home;
  auto book = home.addBook();
  ASSERT_TRUE(book);
  // A new book has -1 as its user text encoding, which CHMReaderState::setFile leaves unapplied.
  EXPECT_EQ(book->userTextEncoding(), -1);
  EXPECT_FALSE(book->lastReadPosition());
  EXPECT_FALSE(book->image());
  book->setImage(base::Data{1});
  EXPECT_FALSE(book->imageData());
  EXPECT_EQ(book->globalIdentifier(), "putty.chm");

  auto highlight = home.addHighlight(book, "H-1");
  highlight->setType(3);
  auto range = std::make_shared<WPJDOMTextRange>();
  range->setContent("marked words");
  highlight->setDomTextRange(range);
  auto bookmark = std::dynamic_pointer_cast<CHMBookmark>(home.context()->insertNewObjectForEntityForName(CHMBookmark::kEntityName));
  bookmark->setId("B-1");
  book->addBookmark(bookmark);
  // A position with only a page path reports page index -1.
  EXPECT_EQ(highlight->pageIndex(), -1);
  EXPECT_EQ(bookmark->pageIndex(), -1);

  CHMReadPosition position;
  position.setPagePath("/index.html");
  book->setLastReadPosition(std::make_shared<CHMReadPosition>(position));
  ASSERT_TRUE(home.context()->save());

  // After the reset, everything below is fetched from the store, which shows that the range, type
  // and relationships were saved.
  WPJFMDataCenter::sharedCenter()->resetMainManagedObjectContext();
  auto found = CHMAnnotation::annotationByID("H-1");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->content(), "marked words");
  EXPECT_EQ(found->globalIdentifier(), "H-1");
  EXPECT_EQ(found->type(), 3);
  ASSERT_TRUE(found->file());
  EXPECT_EQ(found->file()->lastReadPosition()->pagePath(), "/index.html");
  EXPECT_EQ(found->file()->annotations().size(), 1u);
  EXPECT_FALSE(CHMAnnotation::annotationByID("B-1"));  // a bookmark is not a highlight
  EXPECT_TRUE(CHMManagedPagePosition::managedPagePositionWithID("B-1", CHMBookmark::kEntityName));
  EXPECT_EQ(CHMFile::fileByFilename("putty.chm"), found->file());

  // The dictionary form carries the range as a dictionary, and comes back the same way.
  base::Dictionary d = found->dictionaryWithValuesForKeys({"id", "type", "domTextRange"});
  EXPECT_EQ(*d.at("domTextRange").find("content")->string(), "marked words");
  auto copy = std::dynamic_pointer_cast<CHMAnnotation>(home.context()->insertNewObjectForEntityForName(CHMAnnotation::kEntityName));
  // A string for the integer type attribute stores 0, and a key the record does not know is
  // ignored, with no exception, when setting from a dictionary.
  d["type"] = "wrong kind";
  d["unknown"] = 1;
  copy->setValuesForKeysWithDictionary(d);
  EXPECT_EQ(copy->content(), "marked words");
  EXPECT_EQ(copy->type(), 0);
}

// The lists search a page position by key: "content" is read out of the archived range, on saved and
// unsaved records alike, while stored attributes and unknown keys behave as before.
TEST(CHMManagedPagePosition, ValueForKeyReachesTheMarkedText) {
  BookHome home;
  auto book = home.addBook();
  auto marked = home.addHighlight(book, "H-1");
  auto range = std::make_shared<WPJDOMTextRange>();
  range->setContent("the marked words");
  marked->setDomTextRange(range);
  marked->setNote("a note");
  auto bare = home.addHighlight(book, "H-2");
  auto bookmark = std::dynamic_pointer_cast<CHMBookmark>(home.context()->insertNewObjectForEntityForName(CHMBookmark::kEntityName));
  bookmark->setDomTextRange(range);

  EXPECT_EQ(marked->valueForKey("content"), base::Value("the marked words"));
  // A highlight with no range answers null for content, not an empty string.
  EXPECT_TRUE(bare->valueForKey("content").isNull());
  EXPECT_EQ(bookmark->valueForKey("content"), base::Value("the marked words"));
  EXPECT_EQ(marked->valueForKey("note"), base::Value("a note"));
  EXPECT_EQ(marked->dictionaryWithValuesForKeys({"content", "note"}).size(), 2u);
  // Reading a single unknown key throws, unlike setting unknown keys from a dictionary.
  try {
    (void)marked->valueForKey("contents");
    ADD_FAILURE() << "an unknown key was answered";
  } catch (const base::Exception& e) {
    EXPECT_EQ(e.name(), "NSUnknownKeyException");
  }

  // Saved and refetched, content is still read from the archived range.
  ASSERT_TRUE(home.context()->save());
  WPJFMDataCenter::sharedCenter()->resetMainManagedObjectContext();
  auto fetched = CHMAnnotation::annotationByID("H-1");
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->valueForKey("content"), base::Value("the marked words"));
}

// Two highlights on the deleted book must go with it, while the other book and its highlight stay.
TEST(CHMFile, DeletionRemovesMHTFolderAndFileOnlyWhenSavedAndCascades) {
  BookHome home;
  auto book = home.addBook();
  home.addHighlight(book, "H-1");
  home.addHighlight(book, "H-2");
  auto other = home.addBook("other.chm");
  home.addHighlight(other, "H-3");
  ASSERT_TRUE(home.context()->save());
  fs::path bookFile = home.home.documents() / "putty.chm";
  fs::path mht = home.makeMHTFolder(bookFile);

  // A save that fails removes nothing and keeps the deletion pending.
  home.context()->deleteObject(book);
  fs::path storePath = WPJFMDataCenter::sharedCenter()->localPersistentStoreURL().path();
  // With the file table renamed the save fails, and neither the book file nor its MHT folder may
  // be removed before a save succeeds.
  renameTable(storePath, "WPJFMFile", "Elsewhere");
  EXPECT_FALSE(home.context()->save());
  EXPECT_TRUE(fs::exists(bookFile));
  EXPECT_TRUE(fs::exists(mht));
  renameTable(storePath, "Elsewhere", "WPJFMFile");

  // The deletion is still pending, so this save applies it and only then removes the file and the
  // book's MHT folder, but not the parent folder.
  ASSERT_TRUE(home.context()->save());
  EXPECT_FALSE(fs::exists(bookFile));
  EXPECT_FALSE(fs::exists(mht));
  EXPECT_TRUE(fs::exists(mht.parent_path()));
  EXPECT_TRUE(fs::exists(home.home.documents() / "other.chm"));
  EXPECT_FALSE(CHMAnnotation::annotationByID("H-1"));
  EXPECT_FALSE(CHMAnnotation::annotationByID("H-2"));
  EXPECT_TRUE(CHMAnnotation::annotationByID("H-3"));
}

TEST(CHMFile, DeletingARecordWhoseBookIsMissingStillCompletes) {
  BookHome home;
  auto book = home.addBook();
  ASSERT_TRUE(home.context()->save());
  fs::path mht = home.makeMHTFolder(home.home.documents() / "putty.chm");
  // The book file is gone before the record is deleted; the save must still succeed.
  fs::remove(home.home.documents() / "putty.chm");
  home.context()->deleteObject(book);
  EXPECT_TRUE(home.context()->save());
  EXPECT_TRUE(fs::exists(mht));  // no document could be opened to name it
}

TEST(CHMReaderState, LinkedRecordAndItsEncoding) {
  BookHome home;
  auto book = home.addBook();
  ASSERT_TRUE(home.context()->save());
  auto document = CHMDocument::initWithFileURL(*book->fileURL());
  ASSERT_TRUE(document);
  base::StringEncoding detected = document->textEncoding();

  // Linking the record applies its encoding to the document only when it is not -1.
  CHMReaderState::setFile(*document, book);  // -1: the detected encoding stays
  EXPECT_EQ(document->textEncoding(), detected);
  EXPECT_EQ(CHMReaderState::file(*document), book);
  book->setUserTextEncoding(1);
  CHMReaderState::setFile(*document, book);
  EXPECT_EQ(document->userTextEncoding(), 1u);
  EXPECT_EQ(CHMReaderState::existingFile(*document), book);
  home.context()->deleteObject(book);
  // The deletion is not yet saved, but existingFile already answers null.
  EXPECT_FALSE(CHMReaderState::existingFile(*document));

  CHMReaderState::setFirstVisbleTOCIndexPath(*document, base::IndexPath{0, 3});
  EXPECT_EQ(CHMReaderState::firstVisbleTOCIndexPath(*document), (base::IndexPath{0, 3}));
}

// A restore from an older backup: a book added later hands out a row key again, and the open books
// must still reach their own records only.
TEST(CHMReaderState, ExistingFileAfterARestoreIsTheBooksOwnRecordOrNone) {
  BookHome home;
  auto kept = home.addBook("kept.chm");
  ASSERT_TRUE(home.context()->save());
  base::Error error;
  // The backup holds only kept, so the restore brings back a store without gone.
  ASSERT_TRUE(WPJFMDataCenter::sharedCenter()->backupSQLDataToFilename("Store.zip", false, &error));
  auto gone = home.addBook("gone.chm");
  ASSERT_TRUE(home.context()->save());
  auto keptDocument = CHMDocument::initWithFileURL(*kept->fileURL());
  auto goneDocument = CHMDocument::initWithFileURL(*gone->fileURL());
  ASSERT_TRUE(keptDocument && goneDocument);
  CHMReaderState::setFile(*keptDocument, kept);
  CHMReaderState::setFile(*goneDocument, gone);

  ASSERT_TRUE(WPJFMDataCenter::sharedCenter()->restoreFromFilename("Store.zip", &error));
  auto added = home.addBook("added.chm");
  ASSERT_TRUE(home.context()->save());
  // The restored store hands gone's row key out again, which is the situation this test depends
  // on.
  ASSERT_EQ(added->objectID().primaryKey, gone->objectID().primaryKey);

  // The gone document's key now belongs to added, but existingFile must not return it.
  EXPECT_FALSE(CHMReaderState::existingFile(*goneDocument));
  auto restored = CHMReaderState::existingFile(*keptDocument);
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->filename(), "kept.chm");
  // The restored record is the one in the current main context, not the one in the context the
  // restore replaced.
  EXPECT_EQ(restored->managedObjectContext(), home.context());

  // Another book under the same file name is not this book's record.
  home.context()->deleteObject(restored);
  ASSERT_TRUE(std::dynamic_pointer_cast<CHMFile>(WPJFMDataCenter::sharedCenter()->addFileWithURL(
      *kept->fileURL(), CHMFile::kEntityName, {{"title", "Other"}, {"uid", "another book"}}, nullptr)));
  ASSERT_TRUE(home.context()->save());
  // The new record has the same file URL but another uid, so it is not counted as kept's record.
  EXPECT_FALSE(CHMReaderState::existingFile(*keptDocument));
}

TEST(CHMReaderState, PageURLOfAStoredPosition) {
  BookHome home;
  auto book = home.addBook();
  auto document = CHMDocument::initWithFileURL(*book->fileURL());
  ASSERT_TRUE(document && document->spine() && !document->spine()->empty());
  auto position = home.addHighlight(book, "P");
  // A stored page path is turned into the document's protocol URL for that path.
  EXPECT_EQ(CHMReaderState::pageURLForPagePosition(*document, *position), document->protocolURLForPath("/index.html"));
  position->setPagePath(std::nullopt);
  // With no path and index -1 there is no page.
  EXPECT_FALSE(CHMReaderState::pageURLForPagePosition(*document, *position));  // index -1
  position->setPageIndex(0);
  EXPECT_EQ(CHMReaderState::pageURLForPagePosition(*document, *position), document->protocolURLForPath(document->spine()->at(0)));
  position->setPageIndex(static_cast<std::int32_t>(document->spine()->size()));
  // An index equal to the spine size is out of range and gives no URL, while index 0 gives the
  // first spine entry.
  EXPECT_FALSE(CHMReaderState::pageURLForPagePosition(*document, *position));
}

#if TOMELET_MAIN_THREAD_CHECKS
TEST(CHMReaderStateDeathTest, ReaderStateAndTheLastSearchRefuseOtherThreads) {
  // The threadsafe style runs each death test in a fresh process, which is needed because every
  // use runs on a new thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  BookHome home;
  auto book = home.addBook();
  auto document = CHMDocument::initWithFileURL(*book->fileURL());
  ASSERT_TRUE(document);
  const std::vector<std::pair<const char*, std::function<void()>>> uses = {
      {"linked record", [&] { CHMReaderState::file(*document); }},
      {"existing record", [&] { CHMReaderState::existingFile(*document); }},
      {"contents place", [&] { CHMReaderState::setFirstVisbleTOCIndexPath(*document, base::IndexPath{0}); }},
      {"last search", [&] { document->setLastSearchInfo(nullptr); }},
  };
  for (const auto& [name, use] : uses) {
    SCOPED_TRACE(name);
    // Each use, run on another thread, must end the process with a message containing "off the
    // main thread".
    EXPECT_DEATH(std::thread(use).join(), "off the main thread");
  }
}
#endif
