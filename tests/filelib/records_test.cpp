/*
 * Tests the file library's records: the configuration's extension filter, file records made from
 * files in the documents folder, collections and lookup by order, the stored user selection, a
 * store that cannot open, and the fallback for missing localized strings. Each test builds its own
 * LibraryHome and adds records through the shared data center. It then checks what the main
 * context and the class lookups answer. Adding and deleting change nothing on disk until the
 * context is saved, so the tests save between steps.
 */
#include <gtest/gtest.h>

#include "filelib/user_selected_collection.h"
#include "filelib/wpjfm_collection.h"
#include "filelib/wpjfm_file.h"
#include "filelib/wpjfm_resources.h"
#include "platform/base/notification_center.h"
#include "tests/filelib/filelib_test_support.h"

namespace fs = std::filesystem;

namespace {

// Puts a real file under documents with lib.put, then registers it with the shared data center as
// a WPJFMFile whose uid is "uid-" plus the filename, so "apple.chm" gets "uid-apple.chm". The
// record is left unsaved, and a null collection leaves it in none.
std::shared_ptr<WPJFMFile> addRecord(LibraryHome& lib, const std::string& filename, const std::string& title,
                                     std::shared_ptr<WPJFMCollection> collection = nullptr) {
  auto url = base::URL::fileURLWithPath(lib.put(lib.home.documents() / filename).string());
  return WPJFMDataCenter::sharedCenter()->addFileWithURL(url, "WPJFMFile", {{"title", title}, {"uid", "uid-" + filename}},
                                                         collection);
}

}  // namespace

// An empty format list accepts any extension, but a missing extension is never accepted. Once a
// list is set, matching ignores case and must cover the whole extension, so "chm2" and the empty
// string fail.
TEST(WPJFMConfiguration, SupportedFormatsIgnoreCase) {
  WPJFMConfiguration configuration;
  EXPECT_TRUE(configuration.isSupportedFileFormat("anything"));  // no list accepts every extension
  EXPECT_FALSE(configuration.isSupportedFileFormat(std::nullopt));
  configuration.setSupportedFileFormats({"chm", "epub"});
  for (const char* yes : {"CHM", "ePub", "chm"}) EXPECT_TRUE(configuration.isSupportedFileFormat(yes)) << yes;
  for (const char* no : {"", "pdf", "chm2"}) EXPECT_FALSE(configuration.isSupportedFileFormat(no)) << no;
}

// The store sits at documents/.wpjfilemanager/datas.sqlite. The global identifier equals the uid,
// and both section names give "A" for a record titled "apple pie" in "apple.chm".
TEST(WPJFMFile, RecordsMadeFromFilesInDocuments) {
  LibraryHome lib;
  EXPECT_EQ(WPJFMDataCenter::sharedCenter()->localPersistentStoreURL().path(),
            (lib.home.documents() / ".wpjfilemanager" / "datas.sqlite").string());
  auto file = addRecord(lib, "apple.chm", "apple pie");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->filename(), "apple.chm");
  EXPECT_EQ(file->uid(), "uid-apple.chm");
  EXPECT_EQ(file->globalIdentifier(), "uid-apple.chm");
  EXPECT_EQ(file->sectionName(), "A");
  EXPECT_EQ(file->sectionNameForFilename(), "A");
  // After the rename only sectionNameForFilename moves to "Z", so sectionName is not taken from
  // the filename.
  file->setFilename("zebra.chm");  // only the file name's section follows
  EXPECT_EQ(file->sectionName(), "A");
  EXPECT_EQ(file->sectionNameForFilename(), "Z");
  // The name is restored so that fileURL points again at the file that lib.put created in
  // documents.
  file->setFilename("apple.chm");
  EXPECT_EQ(file->fileURL()->path(), (lib.home.documents() / "apple.chm").string());
  EXPECT_FALSE(file->isAbsent());
  EXPECT_TRUE(lib.context()->hasChanges());  // adding never saves
  // The class lookups by filename run after this save; an unknown name gives null and false.
  ASSERT_TRUE(lib.context()->save());

  EXPECT_EQ(WPJFMFile::fileByFilename("apple.chm"), file);
  EXPECT_TRUE(WPJFMFile::fileExistsWithFilename("apple.chm"));
  EXPECT_FALSE(WPJFMFile::fileExistsWithFilename("pear.chm"));
  EXPECT_FALSE(WPJFMFile::fileByFilename("pear.chm"));
  // Image bytes round-trip, and setting nullopt leaves no image data behind.
  file->setImage(base::Data{1, 2, 3});
  EXPECT_EQ(file->image(), (base::Data{1, 2, 3}));
  file->setImage(std::nullopt);
  EXPECT_FALSE(file->imageData());
}

// Deleting in the context leaves gone.chm on disk until the save; after the save the file is
// removed and the record reports itself absent.
TEST(WPJFMFile, DeletionRemovesTheFileOnlyWhenSaved) {
  LibraryHome lib;
  auto file = addRecord(lib, "gone.chm", "Gone");
  ASSERT_TRUE(lib.context()->save());
  lib.context()->deleteObject(file);
  EXPECT_TRUE(fs::exists(lib.home.documents() / "gone.chm"));
  ASSERT_TRUE(lib.context()->save());
  EXPECT_FALSE(fs::exists(lib.home.documents() / "gone.chm"));
  EXPECT_TRUE(file->isAbsent());
}

// Names that climb out with "..", are empty, or hold more than one component give no file URL and
// count as absent. Saving and then deleting each such record must leave outside.txt in the home
// and the documents folder itself in place.
TEST(WPJFMFile, NameThatIsNotOneComponentNeverBecomesAPath) {
  LibraryHome lib;
  auto outside = lib.put(lib.home.path() / "outside.txt");
  for (const char* name : {"../outside.txt", "..", "", "a/../../outside.txt"}) {
    // Inserted straight into the context instead of through addRecord, so no file stands behind
    // the record.
    auto file = std::dynamic_pointer_cast<WPJFMFile>(lib.context()->insertNewObjectForEntityForName("WPJFMFile"));
    file->setFilename(std::string(name));
    EXPECT_FALSE(file->fileURL()) << name;
    EXPECT_TRUE(file->isAbsent()) << name;
    ASSERT_TRUE(lib.context()->save());
    lib.context()->deleteObject(file);
    ASSERT_TRUE(lib.context()->save());
  }
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(lib.home.documents()));
}

// Collections are listed by order, so "First" with order 0 comes first although it was added after
// "Second". A collection's global identifier is its name.
TEST(WPJFMCollection, CollectionsHoldDocumentsAndCloneUnderANewName) {
  LibraryHome lib;
  auto second = addCollection(lib, "Second", 1);
  auto first = addCollection(lib, "First", 0);
  auto a = addRecord(lib, "a.chm", "A", first);
  auto b = addRecord(lib, "b.chm", "B", first);
  ASSERT_TRUE(lib.context()->save());
  auto collections = WPJFMCollection::collections();
  ASSERT_EQ(collections.size(), 2u);
  EXPECT_EQ(collections[0], first);
  EXPECT_EQ(first->files().size(), 2u);
  EXPECT_EQ(a->collection(), first);
  EXPECT_EQ(first->globalIdentifier(), "First");

  // The clone keeps order 0 and takes both files, leaving the source empty, so deleting "First"
  // afterwards strands no record.
  auto renamed = first->cloneWithNewName("Renamed");
  EXPECT_EQ(renamed->order(), 0);
  EXPECT_EQ(renamed->files().size(), 2u);
  EXPECT_TRUE(first->files().empty());
  lib.context()->deleteObject(first);
  ASSERT_TRUE(lib.context()->save());
  EXPECT_EQ(b->collection(), renamed);

  // Deleting a collection keeps its documents; deleting a document keeps its collection.
  lib.context()->deleteObject(renamed);
  lib.context()->deleteObject(b);
  // Within one save a moves into second while its old collection and b are deleted.
  second->addFile(a);
  ASSERT_TRUE(lib.context()->save());
  // Only second remains, and a.chm's record outlives the deletion of its collection.
  EXPECT_EQ(WPJFMCollection::collections(), std::vector<std::shared_ptr<WPJFMCollection>>{second});
  EXPECT_EQ(a->collection(), second);
  EXPECT_TRUE(WPJFMFile::fileExistsWithFilename("a.chm"));
}

TEST(WPJFMCollection, LookUpByOrderValueNeverByPosition) {
  LibraryHome lib;
  // Orders with a gap, as deletions leave them: 0 and 5 at positions 0 and 1.
  auto poems = addCollection(lib, "Poems", 0);
  auto novels = addCollection(lib, "Novels", 5);
  ASSERT_TRUE(lib.context()->save());
  EXPECT_EQ(WPJFMCollection::collectionWithOrder(0), poems);
  EXPECT_EQ(WPJFMCollection::collectionWithOrder(5), novels);
  // 1 << 32 | 5 has 5 in its low 32 bits, so a lookup that cut the order to 32 bits would wrongly
  // find Novels. -1 and INT64_MIN cover negative orders, and 1 and 2 cover the gap.
  for (std::int64_t order : {std::int64_t(-1), std::int64_t(1), std::int64_t(2), std::int64_t(1) << 32 | 5, INT64_MIN})
    EXPECT_FALSE(WPJFMCollection::collectionWithOrder(order)) << order;
}

// The selection is kept in the defaults as the collection's URI, so it still resolves after the
// main context is replaced. Setting it and clearing it with null each post
// kFMUserDidSelectCollectionNotification, which makes two posts.
TEST(WPJFMCollection, SelectedCollectionIsKeptAsItsURI) {
  LibraryHome lib;
  auto fiction = addCollection(lib, "Fiction", 0);
  ASSERT_TRUE(lib.context()->save());
  int posted = 0;
  auto token = base::NotificationCenter::defaultCenter().addObserver(kFMUserDidSelectCollectionNotification, nullptr,
                                                                    [&](const base::Notification&) { ++posted; });
  setUserSelectedCollection(fiction);
  EXPECT_EQ(userSelectedCollection(), fiction);
  // After a new main context the stored URI still finds the record.
  WPJFMDataCenter::sharedCenter()->resetMainManagedObjectContext();
  auto again = userSelectedCollection();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->name(), "Fiction");
  // Clearing removes the stored URL as well as the resolved collection.
  setUserSelectedCollection(nullptr);
  EXPECT_FALSE(WPJFileManagerDefaults().userSelectedCollectionURL());
  EXPECT_FALSE(userSelectedCollection());
  EXPECT_EQ(posted, 2);
  // Removing the observer keeps its lambda, which captures the local counter, from running after
  // the test returns.
  base::NotificationCenter::defaultCenter().removeObserver(token);
}

// With a folder where the store file belongs, save reports failure, and fetches then return
// nothing.
TEST(WPJFMDataCenter, StoreThatCannotOpenAnswersNothing) {
  LibraryHome lib;
  // A folder where the store file belongs: the store cannot be opened.
  fs::create_directories(lib.home.documents() / ".wpjfilemanager" / "datas.sqlite");
  auto file = addRecord(lib, "a.chm", "A");
  base::Error error;
  EXPECT_FALSE(lib.context()->save(&error));
  EXPECT_FALSE(WPJFMFile::fileByFilename("a.chm"));
  EXPECT_TRUE(WPJFMCollection::collections().empty());
}

// An untranslated key comes back unchanged, whether or not it is a known text.
TEST(WPJFMResources, MissingStringsShowTheirEnglishKey) {
  EXPECT_EQ(WPJFMLocalizedString("All Documents"), "All Documents");
  EXPECT_EQ(WPJFMLocalizedString("A text with no entry"), "A text with no entry");
}
