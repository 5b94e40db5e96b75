/*
 * Runs end-to-end sync scenarios over a shared container. Machines from SharedContainer edit their
 * libraries, run passes and converge, and the tests compare the sorted content lines of their
 * stores and main contexts. Delivery delays are staged by renaming a change-set file to a
 * temporary name the set ignores and back. Wall-clock skew is staged through wallClockOffset, and
 * edits made in the middle of a pass through a checkpoint hook.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <set>

#include "platform/cloud/cloud_file_system.h"
#include "platform/dispatch/queue.h"
#include "tests/platform/cloud/sync_test_support.h"

using namespace sync_testing;
namespace fs = std::filesystem;

namespace {

// Seconds in a day, for wallClockOffset values.
constexpr double kDay = 86400;

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path newestChangeSet(const Machine& m) {
  fs::path newest;
  for (const auto& entry : fs::directory_iterator(m.machineFolder()))
    if (entry.path().filename().string().rfind("changes-", 0) == 0 && entry.path() > newest) newest = entry.path();
  return newest;
}

// Matches a substring of any content line, so "\"H1\"" finds any record with that quoted value.
bool holds(const Machine& m, const std::string& text) {
  for (const std::string& line : m.contents())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(Sync, ChangesReachEveryMachineAndTheMainContext) {
  SharedContainer set;
  auto a = set.machine("a"), b = set.machine("b");
  auto fiction = a->addCollection("Fiction", 0);
  auto book = a->addBook("U1", "alpha");
  a->link(book, "collection", fiction);
  a->addHighlight("H1", "U1", "first note");
  a->addBookmark("B1", "U1");
  ASSERT_FALSE(a->pass());
  ASSERT_FALSE(b->pass());
  EXPECT_EQ(b->contents(), a->contents());
  EXPECT_EQ(b->mainContextContents(), b->contents());
  // Four lines: the collection, the book, the highlight and the bookmark.
  EXPECT_EQ(b->contents().size(), 4u);

  b->set(b->find("CHMAnnotation", "id", "H1"), "note", "changed on b");
  b->set(b->find("CHMFile", "uid", "U1"), "title", "Beta");
  ASSERT_FALSE(b->pass());
  ASSERT_FALSE(a->pass());
  EXPECT_EQ(a->contents(), b->contents());
  EXPECT_EQ(a->mainContextContents(), a->contents());
  EXPECT_EQ(a->find("CHMFile", "uid", "U1")->stringForKey("sectionName"), "B");  // derived here, not sent
}

TEST(Sync, AnIdentityChangedInPlaceTravelsAsDeletionAndInsertKeepingWhatBelongsToIt) {
  SharedContainer set;
  auto a = set.machine("a"), b = set.machine("b");
  auto fiction = a->addCollection("Fiction", 0);
  a->link(a->addBook("U1", "one"), "collection", fiction);
  a->addHighlight("H1", "U1", "kept");
  a->addBookmark("B1", "U1");
  ASSERT_TRUE(converge({a, b}));
  // Changes the identity key of an existing record rather than making a new one.
  a->set(a->find("CHMFile", "uid", "U1"), "uid", "U1-new");
  a->link(a->addBook("U2", "two"), "collection", a->find("WPJFMCollection", "name", "Fiction"));
  a->set(a->find("WPJFMCollection", "name", "Fiction"), "name", "Novels");  // renamed after U2 went in as a Fiction book
  ASSERT_TRUE(converge({a, b})) << differences({a, b});
  auto book = b->find("CHMFile", "uid", "U1-new");
  ASSERT_TRUE(book);
  EXPECT_FALSE(b->find("CHMFile", "uid", "U1"));
  // The file name is a per-machine key, so b keeps the name it already had for the book.
  EXPECT_EQ(book->stringForKey("filename"), "U1.chm");
  EXPECT_EQ(b->find("CHMAnnotation", "id", "H1")->objectForKey("file"), book);
  EXPECT_EQ(b->find("CHMBookmark", "id", "B1")->objectForKey("file"), book);
  EXPECT_EQ(book->objectForKey("collection"), b->find("WPJFMCollection", "name", "Novels"));
  EXPECT_EQ(b->find("CHMFile", "uid", "U2")->objectForKey("collection"), b->find("WPJFMCollection", "name", "Novels"));
  EXPECT_EQ(b->mainContextContents(), b->contents());
}

TEST(Sync, ADeletionStaysWhenAnOlderEditArrivesLaterAndALaterInsertRevives) {
  SharedContainer set;
  auto a = set.machine("a"), b = set.machine("b"), c = set.machine("c");
  a->addBook("U1", "alpha");
  a->addHighlight("H1", "U1", "one");
  ASSERT_TRUE(converge({a, b, c}));

  b->set(b->find("CHMAnnotation", "id", "H1"), "note", "older edit");
  ASSERT_FALSE(b->pass());
  ASSERT_FALSE(a->pass());  // a has seen the edit: its deletion comes after it
  a->remove(a->find("CHMAnnotation", "id", "H1"));
  ASSERT_FALSE(a->pass());

  // c gets the deletion first; b's edit is still on its way (its sync tool's temporary name).
  fs::path edit = newestChangeSet(*b), inTransit = edit.parent_path() / (".syncthing." + edit.filename().string() + ".tmp");
  fs::rename(edit, inTransit);
  ASSERT_FALSE(c->pass());
  EXPECT_FALSE(holds(*c, "\"H1\""));
  // The edit is older than a's deletion, so delivering it later must not bring H1 back on c.
  fs::rename(inTransit, edit);
  ASSERT_FALSE(c->pass());
  EXPECT_FALSE(holds(*c, "\"H1\""));
  ASSERT_TRUE(converge({a, b, c})) << differences({a, b, c});
  EXPECT_FALSE(holds(*b, "\"H1\""));

  b->addHighlight("H1", "U1", "again");  // identifiers come back
  ASSERT_TRUE(converge({b, c, a})) << differences({a, b, c});
  EXPECT_TRUE(holds(*a, "note=\"again\""));
  EXPECT_EQ(a->mainContextContents(), a->contents());
}

TEST(Sync, ABookDeletedBetweenTwoChangeSetsOfAnotherMachineTakesItsBookmarkEverywhere) {
  SharedContainer set;
  auto a = set.machine("a"), b = set.machine("b"), c = set.machine("c");
  ASSERT_TRUE(converge({a, b, c}));
  b->addBook("X", "x");
  ASSERT_FALSE(b->pass());  // the book in one change set
  b->addBookmark("K", "X");
  ASSERT_FALSE(b->pass());  // its bookmark in the next
  // c merges the first one; the book is retitled and deleted on c before it merges the second.
  bool deleted = false;
  // The checkpoint runs on the ensemble's queue. At the first "merge.committed" it switches to the
  // main queue synchronously and retitles and deletes X through the main context, after the book
  // has merged but before the bookmark's change set. The `deleted` flag keeps this to one time.
  c->checkpoint = [&](std::string_view point) {
    if (point != "merge.committed" || deleted) return;
    deleted = true;
    dispatch::Queue::main().sync([&] {
      c->set(c->find("CHMFile", "uid", "X"), "title", "read on c");
      c->remove(c->find("CHMFile", "uid", "X"));
    });
  };
  ASSERT_FALSE(c->pass());
  // Cleared so later passes do not call a lambda that refers to this test's locals.
  c->checkpoint = nullptr;
  ASSERT_TRUE(deleted);
  ASSERT_TRUE(converge({a, b, c})) << differences({a, b, c});
  // Deleted after the bookmark was made (by the clocks), the book takes it along everywhere.
  EXPECT_FALSE(holds(*c, "\"X\""));
  EXPECT_FALSE(holds(*c, "\"K\""));

  a->addBook("X", "again");  // the bookmark does not come back under it on one machine only
  ASSERT_TRUE(converge({a, b, c})) << differences({a, b, c});
  for (const auto& m : {a, b, c}) EXPECT_EQ(m->mainContextContents(), m->contents());
}

TEST(Sync, WallClocksSkewedByADayChangeNothing) {
  // Builds the same edits each time, with only b's and c's clock skews changing, and answers what
  // c ends with.
  auto run = [](double skewB, double skewC) {
    SharedContainer set;
    auto a = set.machine("a"), b = set.machine("b"), c = set.machine("c");
    b->wallClockOffset = skewB;
    c->wallClockOffset = skewC;
    a->addBook("U1", "alpha");
    a->addHighlight("H1", "U1", "one");
    EXPECT_FALSE(a->pass());
    EXPECT_FALSE(b->pass());
    b->set(b->find("CHMAnnotation", "id", "H1"), "note", "from b");
    a->set(a->find("CHMFile", "uid", "U1"), "title", "Alpha 2");
    EXPECT_FALSE(b->pass());
    EXPECT_FALSE(a->pass());
    a->remove(a->find("CHMAnnotation", "id", "H1"));
    b->addHighlight("H2", "U1", "two");
    EXPECT_TRUE(converge({a, b, c}));
    return c->contents();
  };
  std::vector<std::string> inStep = run(0, 0);
  // Two lines: book U1 and highlight H2, since H1 was removed.
  EXPECT_EQ(inStep.size(), 2u);
  // b runs a day ahead and c a day behind; the outcome must be the same as with clocks in step.
  EXPECT_EQ(run(kDay, -kDay), inStep);
}

TEST(Sync, AChangeSetCutShortIsIgnoredUntilItIsComplete) {
  SharedContainer set;
  auto a = set.machine("a"), b = set.machine("b");
  a->addBook("U1", "alpha");
  ASSERT_FALSE(a->pass());
  const fs::path file = newestChangeSet(*a);
  const std::string whole = fileText(file);
  // The file is cut to half its length, and a file named like a sync tool's conflict copy is
  // added. b must ignore both without reporting an error.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
  std::ofstream(a->machineFolder() / "changes-0000000002.sync-conflict-20240101-000000-XYZ.tcs") << "not ours";
  EXPECT_FALSE(b->pass());  // no error: the file is simply not there yet
  EXPECT_TRUE(b->contents().empty());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << whole;
  EXPECT_FALSE(b->pass());
  EXPECT_EQ(b->contents(), a->contents());
}

TEST(Sync, ANewMachineStartsFromABaselineOnceChangeSetsAreCompacted) {
  SharedContainer set;
  auto a = set.machine("a"), b = set.machine("b");
  // An interval of 1, instead of the 1000000 set in Machine::create, lets baselines be written
  // within this short test.
  a->settings.baselineInterval = b->settings.baselineInterval = 1;
  a->addBook("U1", "alpha");
  a->addHighlight("H1", "U1", "one");
  ASSERT_FALSE(a->pass());
  b->addBook("U2", "beta");
  // Alternating passes let each machine see the other's baseline before compacting.
  ASSERT_TRUE(converge({a, b, a, b}));
  // Every change set is covered by both machines' baselines: none is needed any more.
  EXPECT_FALSE(fs::exists(a->machineFolder() / "changes-0000000001.tcs"));
  EXPECT_FALSE(fs::exists(b->machineFolder() / "changes-0000000001.tcs"));

  auto c = set.machine("c");
  ASSERT_FALSE(c->pass());
  EXPECT_EQ(c->contents(), a->contents());
  // Three lines: U1, H1 and U2, all taken from baselines.
  EXPECT_EQ(c->contents().size(), 3u);
  c->set(c->find("CHMAnnotation", "id", "H1"), "note", "from c");
  ASSERT_TRUE(converge({c, a, b}));
}

TEST(Sync, TwoLibrariesThatExistedBeforeAttachingConverge) {
  SharedContainer set;
  // Both libraries are filled before either machine attaches, with overlapping collection names, a
  // shared book uid, and clashing orders.
  auto a = set.machine("a"), b = set.machine("b");
  auto aFiction = a->addCollection("Fiction", 0);
  a->addCollection("Travel", 1);
  a->link(a->addBook("U1", "one"), "collection", aFiction);
  a->addBook("U2", "two on a");
  a->addHighlight("H1", "U2", "a's note");
  auto bFiction = b->addCollection("Fiction", 1);
  b->addCollection("Work", 0);
  b->link(b->addBook("U3", "three"), "collection", bFiction);
  b->addBook("U2", "two on b");
  b->addHighlight("H2", "U2", "b's note");

  ASSERT_TRUE(converge({a, b})) << differences({a, b});
  // One "Fiction" holding the books of both; every record kept; the orders made distinct.
  auto fiction = a->find("WPJFMCollection", "name", "Fiction");
  ASSERT_TRUE(fiction);
  std::set<std::string> members;
  for (const auto& book : fiction->objectsForKey("files")) members.insert(*book->stringForKey("uid"));
  EXPECT_EQ(members, (std::set<std::string>{"U1", "U3"}));
  std::set<std::int64_t> orders;
  auto collections = a->context()->executeFetchRequest(store::FetchRequest::fetchRequestWithEntityName("WPJFMCollection"));
  for (const auto& collection : collections) orders.insert(collection->integerForKey("order"));
  EXPECT_EQ(collections.size(), 3u);
  // The orders start as 0 and 1 on a and 1 and 0 on b. After the merge, each of the three
  // collections holds a different order.
  EXPECT_EQ(orders.size(), 3u);
  EXPECT_EQ(a->contents().size(), 8u);  // 3 collections, 3 books, 2 highlights
  EXPECT_EQ(a->mainContextContents(), a->contents());
}

TEST(Sync, ABooksFileNameIsKeptPerMachine) {
  SharedContainer set;
  auto a = set.machine("a"), b = set.machine("b"), c = set.machine("c");
  // Real files in a's Documents make "a.chm" and "a-copy.chm" keys in use on a, via
  // persistentStoreEnsembleMachineKeyIsInUse.
  for (const char* name : {"a.chm", "a-copy.chm"}) std::ofstream(a->documents() / name) << "book";
  std::ofstream(b->documents() / "b.chm") << "book";
  a->addBook("U1", "one", "a.chm");
  a->addBook("U1", "one", "a-copy.chm");  // two local files of one book
  b->addBook("U1", "one", "b.chm");
  // Two rounds over all three machines, so each machine's changes reach the others and their
  // answers come back.
  for (int round = 0; round < 2; ++round)
    for (auto* m : {&a, &b, &c}) ASSERT_FALSE((*m)->pass());
  auto filenames = [](Machine& m) {
    std::multiset<std::string> names;
    for (const auto& book : m.context()->executeFetchRequest(store::FetchRequest::fetchRequestWithEntityName("CHMFile")))
      names.insert(book->stringForKey("filename").value_or("-"));
    return names;
  };
  EXPECT_EQ(filenames(*a), (std::multiset<std::string>{"a.chm", "a-copy.chm"}));
  EXPECT_EQ(filenames(*b), (std::multiset<std::string>{"b.chm"}));
  EXPECT_EQ(filenames(*c).size(), 1u);  // no file here: one record, with a name from elsewhere

  // A title change made on b must reach both of a's records for U1 while a's file names stay as
  // they were.
  b->set(b->find("CHMFile", "uid", "U1"), "title", "Renamed");
  for (int round = 0; round < 2; ++round)
    for (auto* m : {&b, &a, &c}) ASSERT_FALSE((*m)->pass());
  for (const auto& book : a->context()->executeFetchRequest(store::FetchRequest::fetchRequestWithEntityName("CHMFile")))
    EXPECT_EQ(book->stringForKey("title"), "Renamed");
  EXPECT_EQ(filenames(*a), (std::multiset<std::string>{"a.chm", "a-copy.chm"}));
}

TEST(Sync, ABookDeletedElsewhereGoesWithItsHighlightsEvenOnesMadeMeanwhile) {
  SharedContainer set;
  auto a = set.machine("a"), b = set.machine("b");
  a->addBook("U1", "one");
  a->addHighlight("H1", "U1", "one");
  a->addBookmark("B1", "U1");
  ASSERT_TRUE(converge({a, b}));

  // b makes a highlight in the book; a hears of b's later changes first, then deletes the book.
  b->addHighlight("H2", "U1", "made before the deletion");
  ASSERT_FALSE(b->pass());
  // Moves b's highlight change set to a temporary name the set ignores. This way a hears of b's
  // later change set first and deletes the book before the highlight arrives.
  fs::path highlight = newestChangeSet(*b), inTransit = highlight.parent_path() / ("~syncthing~" + highlight.filename().string() + ".tmp");
  fs::rename(highlight, inTransit);
  b->addBook("U8", "unrelated");
  ASSERT_FALSE(b->pass());
  ASSERT_FALSE(a->pass());
  a->remove(a->find("CHMFile", "uid", "U1"));
  ASSERT_FALSE(a->pass());
  fs::rename(inTransit, highlight);
  ASSERT_TRUE(converge({b, a})) << differences({a, b});
  EXPECT_EQ(a->contents().size(), 1u);  // only U8
  EXPECT_EQ(b->mainContextContents(), b->contents());
  // The deleted record is handed to the owner, with its file name, for what it has on disk.
  bool reported = false;
  for (const auto& record : b->remotelyDeleted())
    reported = reported || (record->entity().name() == "CHMFile" && record->stringForKey("filename") == "U1.chm");
  EXPECT_TRUE(reported);
}

TEST(Sync, AHomeCopiedToAnotherMachineGetsAMachineIdOfItsOwn) {
  SharedContainer set;
  auto a = set.machine("a"), b = set.machine("b");
  a->addBook("U1", "one");
  ASSERT_FALSE(a->pass());
  // The ensemble is dropped before copying, so the copy has the same store contents and machine id
  // as the original.
  a->dropEnsemble();
  fs::copy(a->home(), set.dir.path() / "copy", fs::copy_options::recursive);
  auto copy = Machine::create(set.dir.path() / "copy", set.container());
  ASSERT_EQ(copy->syncMeta("machine"), a->syncMeta("machine"));  // same store, same id, one folder

  copy->addBook("U2", "written by the copy");
  ASSERT_FALSE(copy->pass());
  a->addBook("U3", "written by the original");
  ASSERT_FALSE(a->pass());  // finds a file it did not write in its folder: takes a new id
  EXPECT_NE(a->syncMeta("machine"), copy->syncMeta("machine"));
  ASSERT_TRUE(converge({a, copy, b})) << differences({a, copy, b});
  EXPECT_EQ(b->contents().size(), 3u);
}

TEST(Sync, AStoreWithANewIdentityJoinsAsANewMachineAndKeepsItsRecords) {
  SharedContainer set;
  auto a = set.machine("a"), b = set.machine("b");
  a->addBook("U1", "as backed up");
  ASSERT_TRUE(converge({a, b}));
  const base::Value oldMachine = a->syncMeta("machine");
  b->set(b->find("CHMFile", "uid", "U1"), "title", "changed since");
  ASSERT_FALSE(b->pass());

  // A restore puts back a store file that gets a fresh identity.
  a->dropEnsemble();
  sqlite3* db = nullptr;
  // Writes the store's uuid directly while no ensemble is open. reopenStore then sees a store
  // whose identity has changed.
  ASSERT_EQ(sqlite3_open(a->storePath().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE Z_METADATA SET value = 'RESTORED-STORE' WHERE key = 'uuid'", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  a->reopenStore();
  // The changed identity means the new ensemble does not count the store as attached, so the next
  // pass attaches it again.
  EXPECT_FALSE(a->ensemble()->isAttached());
  ASSERT_FALSE(a->pass());
  EXPECT_NE(a->syncMeta("machine"), oldMachine);
  ASSERT_TRUE(converge({a, b}));
  EXPECT_TRUE(holds(*b, "title=\"as backed up\""));  // the restored records win, nothing is pulled back over them
}

TEST(Sync, AMachineSilentForLongStartsAgainFromWhatTheOthersKnow) {
  SharedContainer set;
  auto a = set.machine("a"), b = set.machine("b"), c = set.machine("c");
  for (auto* m : {&a, &b, &c}) (*m)->settings.baselineInterval = 1;
  a->addBook("U1", "one");
  a->addBook("U2", "two");
  ASSERT_TRUE(converge({a, b, c}));

  // c is switched off for two months; a and b go on without it and forget the deletion.
  a->remove(a->find("CHMFile", "uid", "U1"));
  // Nine weekly rounds move a's and b's clocks forward by 63 days in total, adding U11 to U19,
  // with baselines at every opportunity.
  for (int week = 1; week <= 9; ++week) {
    a->wallClockOffset = b->wallClockOffset = week * 7 * kDay;
    b->addBook("U" + std::to_string(10 + week), "later");
    ASSERT_TRUE(converge({a, b}));
  }
  EXPECT_FALSE(a->syncKnows("WPJFMFile", "U1"));  // the tombstone is gone

  // c comes back 61 days on, after the others have dropped U1's tombstone.
  c->wallClockOffset = 61 * kDay;
  ASSERT_FALSE(c->pass());
  EXPECT_EQ(c->contents(), a->contents());  // the deleted book does not come back from c
  c->addBook("U20", "c is back");
  ASSERT_TRUE(converge({c, a, b}));
  EXPECT_TRUE(holds(*a, "\"U20\""));
  EXPECT_FALSE(holds(*a, "\"U1\""));
}

TEST(Sync, AMissingOrUnusableContainerIsAnError) {
  SharedContainer set;
  // The container path does not exist, so the pass must fail with kCloudContainerMissing.
  auto a = Machine::create(set.dir.path() / "a", set.dir.path() / "not-mounted");
  auto error = a->pass();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, cloud::kCloudErrorDomain);
  EXPECT_EQ(error->code, cloud::kCloudContainerMissing);
  EXPECT_FALSE(fs::exists(set.dir.path() / "not-mounted"));  // never made in place of a share

  std::ofstream(set.dir.path() / "a-file") << "not a folder";
  auto b = Machine::create(set.dir.path() / "b", set.dir.path() / "a-file");
  error = b->pass();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, cloud::kCloudContainerUnreadable);

  // ".." as the set name would put the set folder outside the container, so the pass must fail.
  auto c = Machine::create(set.dir.path() / "c", set.container(), "..");
  EXPECT_TRUE(c->pass());  // a set name that would leave the container
}


TEST(Sync, FilesFromOtherMachinesAreAnnouncedOnceTheyAreQuietAndOwnWritesAreNot) {
  SharedContainer set;
  auto a = set.machine("a"), b = set.machine("b");
  a->addBook("U1", "one");
  ASSERT_FALSE(a->pass());
  int announced = 0;
  auto token = base::NotificationCenter::defaultCenter().addObserver(
      cloud::kCloudFileSystemDidUpdateFilesNotification, a->ensemble()->cloudFileSystem().get(),
      [&](const base::Notification&) { ++announced; });
  // Lets 30 of the run loop's seconds pass, so announcements that wait for files to go quiet can
  // be delivered before counting.
  auto wait = [] { dispatch::RunLoop::main().runFor(30); };
  ASSERT_FALSE(b->pass());  // a new machine folder and its files: one announcement
  wait();
  EXPECT_EQ(announced, 1);
  for (const char* uid : {"U2", "U3", "U4"}) b->addBook(uid, "more");
  ASSERT_FALSE(b->pass());
  wait();
  // Three books written in one pass give one more announcement, bringing the count to 2.
  EXPECT_EQ(announced, 2);
  a->addBook("U5", "a's own");
  ASSERT_FALSE(a->pass());  // a's own folder is no news to a
  wait();
  EXPECT_EQ(announced, 2);
  base::NotificationCenter::defaultCenter().removeObserver(token);
}
