/*
 * Tests saving through a store::Context onto a SQLite store file: values surviving a reopen,
 * failed and interrupted saves, record hooks, the change journal and its clock, delete rules, row
 * keys, links between new objects, merging another context's save, snapshots and closing. Most
 * tests build a StoreFixture, make records with makeFile and makeAnnotation, save, and then either
 * reopen the fixture or read the file through a separate sqlite3 connection. That way the checks
 * see what was committed, not what the context still holds in memory. HookedRecord is registered
 * for an entity only around the saves that need it and is set back with a null class before the
 * checks.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/store/journal.h"
#include "platform/store/sqlite.h"
#include "tests/platform/store/store_test_support.h"
#include "tests/support/sql_faults.h"

using namespace store;
using namespace store_testing;

namespace {

// A fetch request with only the entity name set, used to read back every record of that entity.
FetchRequest all(const char* entity) { return FetchRequest::fetchRequestWithEntityName(entity); }

// Runs SQL on the store file through a connection of its own, as another process would.
void rawSQL(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // ASSERT_EQ in a void helper returns only from this helper, so the calling test goes on with the
  // file unchanged and an already recorded failure.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  // Any error text from sqlite3_exec is added to the failure message, then freed with sqlite3_free
  // as sqlite requires.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

// Every committed row of the store file (records, journal without its dates, metadata), read by a
// connection of its own.
std::string committedContents(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  std::string out;
  // Returns a marker instead of failing, so a comparison against an earlier reading fails visibly.
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return "(cannot open)";
  // Each query's text is written before its rows so rows of different tables can't be confused in
  // a diff. The metadata uuid row is left out along with the journal dates, and the tables are
  // ordered by Z_PK, so two stores built the same way give equal text.
  for (const char* query : {"SELECT * FROM WPJFMFile ORDER BY Z_PK", "SELECT * FROM CHMManagedPagePosition ORDER BY Z_PK",
                            "SELECT * FROM WPJFMCollection ORDER BY Z_PK", "SELECT * FROM Z_METADATA WHERE key != 'uuid' ORDER BY key",
                            "SELECT Z_PK, entity, globalIdentifier, change, keys, primaryKey, vals, stampC, stampM FROM Z_JOURNAL"}) {
    out += std::string(query) + "\n";
    // Appends each column value, with NULL for a null pointer, each followed by "|", one line per
    // row. Returning 0 lets sqlite3_exec go on to the next row.
    sqlite3_exec(db, query, [](void* text, int columns, char** values, char**) {
      for (int i = 0; i < columns; ++i) *static_cast<std::string*>(text) += std::string(values[i] ? values[i] : "NULL") + "|";
      *static_cast<std::string*>(text) += "\n";
      return 0;
    }, &out, nullptr);
  }
  sqlite3_close(db);
  return out;
}

// A record class with every hook, to see when each one runs.
struct HookedRecord : ManagedObject {
  // Static, so the log outlives the records and can be read after they are deleted; the hooks test
  // clears it before use.
  static inline std::vector<std::string> calls;
  // -1 leaves journalIdentifier alone. A value n counts down on each call and exits on the
  // (n+1)th: with 20, calls 1 to 20 see 20 down to 1 and pass, and the 21st sees 0 and exits.
  static inline int exitAfterJournaled = -1;
  void awakeFromInsert() override { calls.push_back("awake"); }
  void prepareForDeletion() override { calls.push_back("prepare " + stringForKey("filename").value_or("")); }
  // One hook covers both saves: the insert's save logs "saved", the deletion's save logs
  // "deleted".
  void didSave() override { calls.push_back(std::string(isDeleted() ? "deleted " : "saved ") + stringForKey("filename").value_or("")); }
  void didChangeValueForKey(const std::string& key) override {
    // A title change also sets sectionName to its first character: title "a.chm" gives "a", and no
    // title gives "?".
    if (key == "title") setPrimitiveValueForKey("sectionName", stringForKey("title").value_or("?").substr(0, 1));
  }
  std::string journalIdentifier() const override {
    // _exit skips destructors and atexit handlers, so the process leaves the open transaction
    // uncommitted. Status 0 here is what the parent tells apart from the child's exits with 2 and
    // 3.
    if (exitAfterJournaled >= 0 && exitAfterJournaled-- == 0) _exit(0);  // dies inside the save's transaction
    return stringForKey("uid").value_or("");
  }
};

}  // namespace

// One file and one annotation cover bytes, a date with milliseconds, non-ASCII text, integers with
// model defaults and a to-one link, all read back after a reopen.
TEST(StoreSave, DataSurvivesReopeningWithEveryAttributeType) {
  StoreFixture f;
  auto file = makeFile(*f.context, "a.chm", "A");
  EXPECT_TRUE(f.context->hasChanges());
  file->setValueForKey("imageData", base::Data{0, 1, 2, 255});
  // 250 ms past a whole second checks that dates keep their sub-second part through the store.
  auto when = std::chrono::system_clock::from_time_t(1700000000) + std::chrono::milliseconds(250);
  auto annotation = makeAnnotation(*f.context, file, "/p.html", 0, 5);
  annotation->setDateForKey("date", when);
  annotation->setValueForKey("note", "Ünïcödé ✓");
  EXPECT_EQ(file->integerForKey("userTextEncoding"), -1);  // model default
  EXPECT_EQ(annotation->integerForKey("pageIndex"), -1);
  ASSERT_TRUE(f.context->save());
  EXPECT_FALSE(f.context->hasChanges());
  EXPECT_FALSE(file->objectID().isTemporaryID());

  // Drops the context and the store, so the reads below come from the file rather than from
  // objects in memory.
  f.reopen();
  auto files = f.context->executeFetchRequest(all("CHMFile"));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]->dataForKey("imageData"), (base::Data{0, 1, 2, 255}));
  EXPECT_EQ(files[0]->integerForKey("userTextEncoding"), -1);
  auto notes = files[0]->objectsForKey("annotations");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]->dateForKey("date"), when);
  EXPECT_EQ(notes[0]->stringForKey("note"), "Ünïcödé ✓");
  EXPECT_EQ(notes[0]->integerForKey("type"), 5);
  // Compares pointers: the inverse link resolves to the very object the fetch returned.
  EXPECT_EQ(notes[0]->objectForKey("file"), files[0]);
  // Values of the wrong kind and unknown keys are programming errors.
  EXPECT_THROW(notes[0]->setValueForKey("type", "five"), base::Exception);
  EXPECT_THROW(notes[0]->setValueForKey("colour", 1), base::Exception);
  // The file relationship rejects an object of the wrong entity.
  EXPECT_THROW(notes[0]->setObjectForKey("file", notes[0]), base::Exception);
}

// Renaming the table from outside makes the save's writes fail. The context must keep every
// pending change, temporary IDs included, so the same save succeeds once the table is back.
TEST(StoreSave, FailedSaveReportsAndKeepsItsChanges) {
  StoreFixture f;
  auto kept = makeFile(*f.context, "kept.chm", "K");
  ASSERT_TRUE(f.context->save());
  kept->setValueForKey("title", "Changed");
  auto added = makeFile(*f.context, "new.chm", "N");
  rawSQL(f.path(), "ALTER TABLE WPJFMFile RENAME TO Elsewhere");
  base::Error error;
  EXPECT_FALSE(f.context->save(&error));
  EXPECT_EQ(error.domain, kStoreErrorDomain);
  EXPECT_TRUE(f.context->hasChanges());
  EXPECT_TRUE(added->isInserted());
  EXPECT_TRUE(added->objectID().isTemporaryID());
  EXPECT_TRUE(kept->isUpdated());
  rawSQL(f.path(), "ALTER TABLE Elsewhere RENAME TO WPJFMFile");
  EXPECT_TRUE(f.context->save(&error)) << error.localizedDescription();
  f.reopen();
  // Both the update and the insert that failed earlier are in the file after the retry.
  EXPECT_EQ(stringsOf(f.context->executeFetchRequest(all("WPJFMFile")), "title"),
            (std::vector<std::string>{"Changed", "new.chm"}));
}

// The child commits 50 records in one save. It then dies inside a second save of 50 more, and the
// parent must find exactly the first 50.
TEST(StoreSave, ProcessKilledDuringSaveKeepsEarlierCommits) {
  testing_support::TempDir dir;
  auto path = dir.path() / "crash.sqlite";
  // Registered before fork so the child inherits the hooked class for WPJFMFile.
  registerManagedObjectClass<HookedRecord>("WPJFMFile");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto store = Store::open(tomeletModel(), path);
    // Journaling is turned on so the save asks records for journalIdentifier, where the exit hook
    // sits.
    setJournalEnabled(store->database(), true);
    auto context = Context::create(tomeletModel(), store);
    for (int i = 0; i < 50; ++i) makeFile(*context, "first-" + std::to_string(i), "F" + std::to_string(i), "WPJFMFile");
    // Exit code 2 marks a failed first save, which the parent's check for status 0 catches.
    if (!context->save()) _exit(2);
    for (int i = 0; i < 50; ++i) makeFile(*context, "second-" + std::to_string(i), "S" + std::to_string(i), "WPJFMFile");
    // Set only now, so the count starts with the second save: its 21st journalIdentifier call ends
    // the process.
    HookedRecord::exitAfterJournaled = 20;
    context->save();
    _exit(3);  // not reached: the save dies half-way
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Unregistered in the parent before any assertion can return early, so later tests get the plain
  // class.
  registerManagedObjectClass("WPJFMFile", nullptr);
  ASSERT_TRUE(WIFEXITED(status));
  // Status 0 comes only from the _exit inside journalIdentifier; 2 or 3 would mean the first save
  // failed or the second one finished.
  ASSERT_EQ(WEXITSTATUS(status), 0);
  auto store = Store::open(tomeletModel(), path);
  ASSERT_TRUE(store);
  auto context = Context::create(tomeletModel(), store);
  auto files = context->executeFetchRequest(all("WPJFMFile"));
  ASSERT_EQ(files.size(), 50u);
  // rfind with position 0 returning 0 is a starts-with check.
  for (const auto& file : files) EXPECT_EQ(file->stringForKey("filename")->rfind("first-", 0), 0u);
}

// Expected order: "awake" on insert, "saved" on the first save, "prepare" on deleteObject,
// "deleted" on the second save.
TEST(StoreSave, HooksRunAtInsertChangeDeletionAndSave) {
  registerManagedObjectClass<HookedRecord>("WPJFMFile");
  HookedRecord::calls.clear();
  StoreFixture f;
  ASSERT_TRUE(setJournalEnabled(f.store->database(), true));
  auto file = makeFile(*f.context, "a.chm", "A", "WPJFMFile");
  ASSERT_TRUE(std::dynamic_pointer_cast<HookedRecord>(file));
  EXPECT_EQ(file->stringForKey("sectionName"), "a");  // derived when the title was set
  ASSERT_TRUE(f.context->save());
  f.context->deleteObject(file);
  EXPECT_TRUE(file->isDeleted());
  ASSERT_TRUE(f.context->save());
  registerManagedObjectClass("WPJFMFile", nullptr);
  // Registration is reset before the comparison so a failure here leaves no hooked class behind.
  EXPECT_EQ(HookedRecord::calls, (std::vector<std::string>{"awake", "saved a.chm", "prepare a.chm", "deleted a.chm"}));
  // The journal holds each save's changes under the record's sync identity.
  auto journal = f.store->database().prepare("SELECT entity, globalIdentifier, change, keys FROM Z_JOURNAL ORDER BY Z_PK");
  std::vector<std::string> rows;
  while (journal.step() == SQLITE_ROW)
    rows.push_back(*journal.value(0).string() + " " + *journal.value(1).string() + " " + *journal.value(2).string() + " " +
                   *journal.value(3).string());
  // The insert's keys include sectionName, set by the title hook. The delete entry has no keys.
  // "A" is the uid that journalIdentifier returns.
  EXPECT_EQ(rows, (std::vector<std::string>{R"(WPJFMFile A insert ["filename","title","uid","sectionName"])",
                                            "WPJFMFile A delete []"}));
}

// HookedRecord on CHMFile gives files their uid as identity, and the annotation's file link is
// journaled under that identity.
TEST(StoreSave, JournalRecordsValuesWhileOnAndRelationshipsByIdentity) {
  registerManagedObjectClass<HookedRecord>("CHMFile");
  StoreFixture f;
  auto unjournaled = makeFile(*f.context, "off.chm", "OFF");
  ASSERT_TRUE(f.context->save());
  ASSERT_TRUE(setJournalEnabled(f.store->database(), true));
  auto file = makeFile(*f.context, "a.chm", "A");
  auto highlight = makeAnnotation(*f.context, file, "/p.html", 5);
  highlight->setValueForKey("domTextRange", base::Data{1, 2, 255});
  ASSERT_TRUE(f.context->save());
  file->setValueForKey("title", "Renamed");
  ASSERT_TRUE(f.context->save());
  registerManagedObjectClass("CHMFile", nullptr);

  // Reading after 0 takes every entry: the file insert, the annotation insert and the title
  // update, in that order.
  auto entries = journalEntriesAfter(f.store->database(), f.store->model(), 0);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 3u);  // nothing from the save before journaling was on
  const JournalEntry& inserted = (*entries)[1];
  EXPECT_EQ(inserted.entity, "CHMAnnotation");
  EXPECT_EQ(inserted.change, kJournalInsert);
  EXPECT_EQ(inserted.values.at("file"), base::Value("A"));  // the related record by its identity
  EXPECT_EQ(inserted.values.at("domTextRange"), base::Value(base::Data{1, 2, 255}));  // bytes read back as bytes
  const JournalEntry& updated = (*entries)[2];
  EXPECT_EQ(updated.globalIdentifier, "A");
  EXPECT_EQ(updated.primaryKey, file->objectID().primaryKey);
  EXPECT_EQ(updated.values.at("title"), base::Value("Renamed"));
  // An entry made by this store's own save has no origin.
  EXPECT_FALSE(updated.origin);

  ASSERT_TRUE(setJournalEnabled(f.store->database(), false));  // off empties it
  EXPECT_TRUE(journalEntriesAfter(f.store->database(), f.store->model(), 0)->empty());
  (void)unjournaled;
}

// Each journaled change takes the next clock value on machine M, so the two inserts get 1 and 2.
// Raising the clock to 100 moves it up, and raising it to 50 after that leaves it there. The later
// update therefore gets 101, and the clock reads 101 afterwards.
TEST(StoreSave, JournalStampsFollowTheClockAndComeAfterEveryReadingItWasRaisedTo) {
  StoreFixture f;
  sql::Database& db = f.store->database();
  ASSERT_TRUE(setJournalEnabled(db, true));
  ASSERT_TRUE(setJournalMachine(db, "M"));
  auto a = makeFile(*f.context, "a.chm", "A");
  makeFile(*f.context, "b.chm", "B");
  ASSERT_TRUE(f.context->save());
  ASSERT_TRUE(raiseJournalClock(db, 100));  // what sync took in from elsewhere
  ASSERT_TRUE(raiseJournalClock(db, 50));   // never back
  a->setValueForKey("title", "later");
  ASSERT_TRUE(f.context->save());
  auto entries = journalEntriesAfter(db, f.store->model(), 0);
  ASSERT_TRUE(entries);
  std::vector<Clock> stamps;
  for (const JournalEntry& e : *entries) stamps.push_back(e.stamp);
  EXPECT_EQ(stamps, (std::vector<Clock>{{1, "M"}, {2, "M"}, {101, "M"}}));
  EXPECT_EQ(journalClock(db), (Clock{101, "M"}));
}

// run(0) saves with no fault and gives the expected file contents. Each later run fails statement
// n of the save. When the fault fires, the file must equal its contents before the save and a
// second save must succeed, so every run ends with the same contents.
TEST(StoreSave, AFailureAtAnyStatementLeavesTheStoreAsItWasAndTheChangesToSaveAgain) {
  // The same save, made once without faults, then with a fault at each statement in turn.
  auto run = [](int faultAt, bool* fired) {
    StoreFixture f;
    EXPECT_TRUE(setJournalEnabled(f.store->database(), true));
    auto kept = makeFile(*f.context, "a.chm", "A");
    auto gone = makeFile(*f.context, "b.chm", "B");
    makeAnnotation(*f.context, gone, "/p.html", 1);
    EXPECT_TRUE(f.context->save());
    const std::string before = committedContents(f.path());
    kept->setValueForKey("title", "changed");
    f.context->deleteObject(gone);
    auto added = makeFile(*f.context, "c.chm", "C");
    makeAnnotation(*f.context, added, "/q.html", 2);
    bool saved;
    {
      // Scoped to this one save, so the retry below runs without the fault.
      testing_support::SqlFaultAt fault(faultAt);
      saved = f.context->save();
      *fired = fault.fired();
    }
    if (*fired) {
      EXPECT_FALSE(saved);
      EXPECT_EQ(committedContents(f.path()), before);
      EXPECT_TRUE(f.context->hasChanges());
      EXPECT_TRUE(f.context->save());  // the same changes, again
    }
    // A save may report failure only when the fault fired.
    EXPECT_TRUE(saved || *fired);
    return committedContents(f.path());
  };
  bool fired = false;
  const std::string expected = run(0, &fired);
  int n = 1;
  for (; n < 200; ++n) {
    SCOPED_TRACE("fault at statement " + std::to_string(n));
    EXPECT_EQ(run(n, &fired), expected);
    // A fault that never fired means the save has fewer than n statements, so higher n would add
    // nothing.
    if (!fired) break;
  }
  EXPECT_GT(n, 10);  // the save reached that many statements
  // Reaching 200 would mean the loop never found the end of the save.
  EXPECT_LT(n, 200);
}

// Deleting a book takes its annotation with it. Deleting a collection clears the files' link to it
// but keeps the files, both in memory before the save and in the file after.
TEST(StoreSave, DeleteRulesCascadeToHighlightsAndNullifyCollections) {
  StoreFixture f;
  auto collection = f.context->insertNewObjectForEntityForName("WPJFMCollection");
  auto book = makeFile(*f.context, "a.chm", "A");
  auto kept = makeFile(*f.context, "b.chm", "B");
  collection->addObjectForKey("files", book);
  collection->addObjectForKey("files", kept);
  makeAnnotation(*f.context, book, "/p", 1);
  makeAnnotation(*f.context, kept, "/p", 2);
  ASSERT_TRUE(f.context->save());

  f.context->deleteObject(book);
  EXPECT_EQ(f.context->executeFetchRequest(all("CHMAnnotation")).size(), 1u);  // unsaved cascade is seen
  f.context->deleteObject(collection);
  // The nullified link is already seen before the save.
  EXPECT_FALSE(kept->objectForKey("collection"));
  ASSERT_TRUE(f.context->save());
  f.reopen();
  EXPECT_EQ(f.context->executeFetchRequest(all("CHMAnnotation")).size(), 1u);
  auto files = f.context->executeFetchRequest(all("CHMFile"));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(files[0]->objectForKey("collection"));
  EXPECT_TRUE(f.context->executeFetchRequest(all("WPJFMCollection")).empty());
}

// The deleted record held the latest key. After a reopen a new record must not get that key again,
// so the old URI neither matches the new one nor resolves to an object.
TEST(StoreSave, RowKeysAreNeverHandedOutTwice) {
  StoreFixture f;
  auto last = makeFile(*f.context, "last.chm", "L");
  ASSERT_TRUE(f.context->save());
  const base::URL oldURI = last->objectID().URIRepresentation();
  f.context->deleteObject(last);
  ASSERT_TRUE(f.context->save());
  f.reopen();
  auto next = makeFile(*f.context, "next.chm", "N");
  ASSERT_TRUE(f.context->save());
  EXPECT_NE(next->objectID().URIRepresentation(), oldURI);
  EXPECT_FALSE(f.context->managedObjectForURIRepresentation(oldURI));
}

// Both objects still have temporary IDs when linked, and the annotation was inserted first. After
// the save and a reopen, the link must reach the file with uid A.
TEST(StoreSave, LinksBetweenNewObjectsAreWrittenInEitherOrder) {
  StoreFixture f;
  auto annotation = f.context->insertNewObjectForEntityForName("CHMAnnotation");  // made before its book
  auto book = makeFile(*f.context, "a.chm", "A");
  annotation->setObjectForKey("file", book);
  ASSERT_TRUE(f.context->save());
  f.reopen();
  auto annotations = f.context->executeFetchRequest(all("CHMAnnotation"));
  ASSERT_EQ(annotations.size(), 1u);
  ASSERT_TRUE(annotations[0]->objectForKey("file"));
  EXPECT_EQ(annotations[0]->objectForKey("file")->stringForKey("uid"), "A");
}

// A second context on the same store changes file a, deletes b and adds c, and the first context
// merges its did-save notification. Merged values replace attributes left unchanged here, but the
// uid changed and not saved here stays.
TEST(StoreSave, ContextMergesAnotherContextsSave) {
  StoreFixture f;
  auto mine = makeFile(*f.context, "a.chm", "A");
  auto gone = makeFile(*f.context, "b.chm", "B");
  ASSERT_TRUE(f.context->save());
  mine->setValueForKey("uid", "mine");  // unsaved here: it must win over the other context's value

  auto other = Context::create(tomeletModel(), f.store);
  auto theirs = other->executeFetchRequest(all("CHMFile"));
  ASSERT_EQ(theirs.size(), 2u);
  for (const auto& o : theirs) {
    if (o->stringForKey("filename") == "a.chm") {
      o->setValueForKey("title", "Their title");
      o->setValueForKey("uid", "theirs");
    } else {
      other->deleteObject(o);
    }
  }
  makeFile(*other, "c.chm", "C");
  base::Notification saved;
  // Observes only notifications posted by other; removed right after the save so the lambda's
  // reference to saved doesn't outlive this test.
  auto token = base::NotificationCenter::defaultCenter().addObserver(kDidSaveNotification, other.get(),
                                                                    [&](const base::Notification& n) { saved = n; });
  ASSERT_TRUE(other->save());
  base::NotificationCenter::defaultCenter().removeObserver(token);
  ASSERT_EQ(saved.userInfo.at(kDeletedObjectsKey).array()->size(), 1u);

  f.context->mergeChangesFromContextDidSaveNotification(saved);
  EXPECT_EQ(mine->stringForKey("title"), "Their title");
  EXPECT_EQ(mine->stringForKey("uid"), "mine");
  EXPECT_TRUE(gone->isDeleted());
  EXPECT_EQ(stringsOf(f.context->executeFetchRequest(all("CHMFile")), "filename"), (std::vector<std::string>{"a.chm", "c.chm"}));
}

// A snapshot taken beside the live store (its commits still in the WAL) holds every commit and stands
// alone; a closed store refuses fetches and saves with an error.
TEST(StoreSave, SnapshotOfTheLiveStoreAndClosing) {
  StoreFixture f;
  for (const char* name : {"a.chm", "b.chm", "c.chm"}) makeFile(*f.context, name, name);
  ASSERT_TRUE(f.context->save());
  // The commits still sit in the -wal file, so the copy has to take them from there.
  ASSERT_TRUE(std::filesystem::exists(f.path().string() + "-wal"));
  const auto copy = f.dir.path() / "copy.sqlite";
  std::string reason;
  ASSERT_TRUE(sql::copyDatabaseSnapshot(f.path(), copy, &reason)) << reason;
  // The copy has no WAL of its own: everything is in its main file.
  EXPECT_FALSE(std::filesystem::exists(copy.string() + "-wal"));
  auto copied = Context::create(tomeletModel(), Store::open(tomeletModel(), copy));
  EXPECT_EQ(stringsOf(copied->executeFetchRequest(all("CHMFile")), "filename"),
            (std::vector<std::string>{"a.chm", "b.chm", "c.chm"}));
  EXPECT_EQ(copied->persistentStore()->identifier(), f.store->identifier());

  f.store->close();
  EXPECT_FALSE(std::filesystem::exists(f.path().string() + "-wal"));  // checkpointed into the file
  makeFile(*f.context, "d.chm", "d");
  base::Error error;
  EXPECT_FALSE(f.context->save(&error));
  EXPECT_EQ(error.domain, kStoreErrorDomain);
  // A fetch on a closed store gives an empty result.
  EXPECT_TRUE(f.context->executeFetchRequest(all("CHMFile"), &error).empty());
  // A snapshot of a file that doesn't exist fails.
  EXPECT_FALSE(sql::copyDatabaseSnapshot(f.dir.path() / "missing.sqlite", f.dir.path() / "none.sqlite", &reason));
}
