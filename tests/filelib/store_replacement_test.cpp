#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "filelib/user_selected_collection.h"
#include "filelib/wpjfm_collection.h"
#include "filelib/wpjfm_file.h"
#include "platform/dispatch/run_loop.h"
#include "tests/filelib/filelib_test_support.h"

namespace {

std::shared_ptr<WPJFMFile> addRecord(LibraryHome& lib, const std::string& filename) {
  auto url = base::URL::fileURLWithPath(lib.put(lib.home.documents() / filename).string());
  return WPJFMDataCenter::sharedCenter()->addFileWithURL(url, "WPJFMFile", {{"title", filename}, {"uid", filename}}, nullptr);
}

}  // namespace

// A restore from an older backup brings back row keys that were handed out again after the backup.
// Nothing named before the restore may resolve to a record that took such a key.
TEST(WPJFMDataCenter, ARestoredStoreGetsAFreshIdentity) {
  LibraryHome lib;
  auto center = WPJFMDataCenter::sharedCenter();
  auto kept = addCollection(lib, "Kept", 0);
  addRecord(lib, "a.chm")->setCollection(kept);
  ASSERT_TRUE(lib.context()->save());
  base::Error error;
  ASSERT_TRUE(center->backupSQLDataToFilename("Store.zip", false, &error)) << error.localizedDescription();

  auto later = addCollection(lib, "Later", 1);
  auto laterFile = addRecord(lib, "b.chm");
  ASSERT_TRUE(lib.context()->save());
  setUserSelectedCollection(later);
  const base::URL laterURI = later->objectID().URIRepresentation();
  const base::URL laterFileURI = laterFile->objectID().URIRepresentation();
  const base::URL keptURI = kept->objectID().URIRepresentation();

  ASSERT_TRUE(center->restoreFromFilename("Store.zip", &error)) << error.localizedDescription();
  auto newer = addCollection(lib, "Newer", 1);
  auto newerFile = addRecord(lib, "c.chm");
  ASSERT_TRUE(lib.context()->save());
  ASSERT_EQ(newer->objectID().primaryKey, later->objectID().primaryKey);  // the keys were handed out again
  ASSERT_EQ(newerFile->objectID().primaryKey, laterFile->objectID().primaryKey);

  EXPECT_FALSE(center->managedObjectForURIRepresentation(laterFileURI));
  EXPECT_FALSE(center->managedObjectIDForURIRepresentation(laterFileURI));
  EXPECT_FALSE(center->managedObjectForURIRepresentation(keptURI));
  // The stored selection names nothing now, so the list falls back to all documents.
  EXPECT_FALSE(userSelectedCollection());
  EXPECT_EQ(WPJFileManagerDefaults().userSelectedCollectionURL(), laterURI);
  // The restored records are there under their new identity.
  auto restored = WPJFMFile::fileByFilename("a.chm");
  ASSERT_TRUE(restored && restored->collection());
  EXPECT_EQ(restored->collection()->name(), "Kept");

  // A plain reset keeps the identity: what was named since still resolves.
  const base::URL newerURI = newer->objectID().URIRepresentation();
  center->resetMainManagedObjectContext();
  auto again = center->managedObjectForURIRepresentation(newerURI);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->stringForKey("name"), "Newer");
}

// Other threads resolve stored URIs while the main thread replaces the main context; they are given
// IDs, and the main context's objects stay on the main thread.
TEST(WPJFMDataCenter, OtherThreadsResolveURIsWhileTheMainContextIsReplaced) {
  dispatch::RunLoop::main().useVirtualClockForTesting();
  LibraryHome lib;
  auto center = WPJFMDataCenter::sharedCenter();
  auto record = addRecord(lib, "a.chm");
  ASSERT_TRUE(lib.context()->save());
  const base::URL uri = record->objectID().URIRepresentation();

  std::atomic<bool> done = false;
  std::atomic<int> resolved = 0;
  dispatch::RunLoop::main().backgroundWorkBegan();
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) {
      std::optional<store::ObjectID> id = center->managedObjectIDForURIRepresentation(uri);
      if (id && id->URIRepresentation() == uri) ++resolved;
    }
    done = true;
    dispatch::RunLoop::main().backgroundWorkEnded();
  });
  while (!done) {
    center->resetMainManagedObjectContext();
    dispatch::RunLoop::main().runFor(0);
  }
  worker.join();
  EXPECT_EQ(resolved, 100);
}
