#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "filelib/user_selected_collection.h"
#include "filelib/wpjfm_collection.h"
#include "filelib/wpjfm_file.h"
#include "platform/dispatch/run_loop.h"
#include "tests/filelib/filelib_test_support.h"

namespace fs = std::filesystem;

namespace {

std::shared_ptr<WPJFMFile> addRecord(LibraryHome& lib, const std::string& filename) {
  auto url = base::URL::fileURLWithPath(lib.put(lib.home.documents() / filename).string());
  return WPJFMDataCenter::sharedCenter()->addFileWithURL(url, "WPJFMFile", {{"title", filename}, {"uid", filename}}, nullptr);
}

// What another connection to the store file sees (a backup reading it, the next start).
std::int64_t rowsSeenFromOutside(const fs::path& store, const char* table) {
  sqlite3* db = nullptr;
  std::int64_t rows = -1;
  if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    std::string sql = std::string("SELECT count(*) FROM ") + table;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
      rows = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return rows;
}

}  // namespace

// A restore from an older backup brings back row keys that were handed out again after the backup.
// Nothing named before the restore may resolve to a record that took such a key.
TEST(WPJFMDataCenter, AReplacedStoreGetsAFreshIdentityAndKeepsTheRestoredRecords) {
  LibraryHome lib;
  auto center = WPJFMDataCenter::sharedCenter();
  auto kept = addCollection(lib, "Kept", 0);
  addRecord(lib, "a.chm")->setCollection(kept);
  ASSERT_TRUE(lib.context()->save());
  fs::path backup = lib.home.path() / "backup";
  copyStoreFolder(backup);

  auto later = addCollection(lib, "Later", 1);
  auto laterFile = addRecord(lib, "b.chm");
  ASSERT_TRUE(lib.context()->save());
  setUserSelectedCollection(later);
  const base::URL laterURI = later->objectID().URIRepresentation();
  const base::URL laterFileURI = laterFile->objectID().URIRepresentation();
  const base::URL keptURI = kept->objectID().URIRepresentation();

  replaceStoreFolder(backup);
  center->resetMainManagedObjectContextForReplacedStore();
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
  EXPECT_TRUE(WPJFileManagerDefaults().userSelectedCollectionURL());
  EXPECT_EQ(*WPJFileManagerDefaults().userSelectedCollectionURL(), laterURI);

  // The restored records are all there, and stay there for other connections: the replaced store's
  // connection, closed by the reset, removed none of the restored files.
  auto restored = WPJFMFile::fileByFilename("a.chm");
  ASSERT_TRUE(restored);
  ASSERT_TRUE(restored->collection());
  EXPECT_EQ(restored->collection()->name(), "Kept");
  EXPECT_FALSE(WPJFMFile::fileByFilename("b.chm"));
  fs::path storePath = center->localPersistentStoreURL().path();
  EXPECT_EQ(rowsSeenFromOutside(storePath, "WPJFMFile"), 2);
  EXPECT_EQ(rowsSeenFromOutside(storePath, "WPJFMCollection"), 2);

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
