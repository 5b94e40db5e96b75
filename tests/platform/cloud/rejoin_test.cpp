// Machines that come back: a home put back from a file copy, a share mounted again, a write cut off.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/cloud/cloud_file_system.h"
#include "platform/cloud/set_folder.h"
#include "tests/platform/cloud/sync_test_support.h"

using namespace sync_testing;
namespace fs = std::filesystem;

namespace {

bool has(const Machine& m, const std::string& text) {
  for (const std::string& line : m.contents())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) names.push_back(entry.path().lexically_relative(folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(SyncRejoin, AHomePutBackFromAFileCopyTakesInWhatTheSetKnowsAndSendsOnlyWhatItHadNotSent) {
  SharedContainer set;
  auto a = set.machine("a"), b = set.machine("b");
  a->addBook("U1", "one");
  a->addBook("U2", "two");
  a->addHighlight("H1", "U1", "first");
  ASSERT_TRUE(converge({a, b}));
  const base::Value before = a->syncMeta("machine");
  a->addBook("U3", "made, never sent");  // waits in the copy

  // The copy of the home, taken with the program closed.
  const fs::path home = a->home(), copy = set.dir.path() / "copy-of-a";
  a.reset();
  fs::copy(home, copy, fs::copy_options::recursive);
  a = Machine::create(home, set.container());

  // Work goes on after the copy: on a (which sends it from its folder) and on b.
  a->set(a->find("CHMFile", "uid", "U1"), "title", "later on a");
  ASSERT_FALSE(a->pass());
  b->remove(b->find("CHMFile", "uid", "U2"));
  b->set(b->find("CHMAnnotation", "id", "H1"), "note", "later on b");
  ASSERT_FALSE(b->pass());
  ASSERT_FALSE(a->pass());

  // The home is put back from the copy.
  a.reset();
  fs::remove_all(home);
  fs::rename(copy, home);
  a = Machine::create(home, set.container());
  a->addBook("U4", "after the restore");
  ASSERT_FALSE(a->pass());
  EXPECT_NE(a->syncMeta("machine"), before);  // its old folder holds files the copy never wrote
  ASSERT_TRUE(converge({a, b})) << differences({a, b});

  // Nothing the others did since the copy is undone; what the copy had not sent, and what came
  // after it, are everywhere.
  EXPECT_FALSE(has(*b, "\"U2\""));
  EXPECT_TRUE(has(*b, "note=\"later on b\""));
  EXPECT_TRUE(has(*b, "title=\"later on a\""));
  EXPECT_TRUE(has(*b, "\"U3\""));
  EXPECT_TRUE(has(*b, "\"U4\""));
  EXPECT_EQ(a->mainContextContents(), a->contents());
}

TEST(SyncRejoin, AnEmptyMountPointIsReportedAsNotMountedAndNothingIsWrittenIntoIt) {
  SharedContainer set;
  auto a = set.machine("a");
  a->addBook("U1", "one");
  ASSERT_FALSE(a->pass());
  EXPECT_TRUE(cloud::readSetIdentity(set.setFolder()));  // the first machine marks the set as its own

  // The share is not mounted: its mount point is there, empty.
  const fs::path share = set.dir.path() / "share";
  fs::rename(set.container(), share);
  fs::create_directory(set.container());
  a->addBook("U2", "two");
  auto error = a->pass();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, cloud::kCloudSetNotMounted);
  EXPECT_TRUE(fs::is_empty(set.container()));
  // A mount point that holds the set's folder without its marker is not the set either.
  fs::create_directory(set.setFolder());
  error = a->pass();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, cloud::kCloudSetNotMounted);
  EXPECT_EQ(namesIn(set.container()), std::vector<std::string>{"Library"});

  // Mounted again: the changes made meanwhile go out, and a new machine finds everything.
  fs::remove_all(set.container());
  fs::rename(share, set.container());
  ASSERT_FALSE(a->pass());
  auto b = set.machine("b");
  ASSERT_TRUE(converge({a, b})) << differences({a, b});
  EXPECT_EQ(b->contents().size(), 2u);
}

TEST(SyncRejoin, AnAttachmentFromBeforeSetsHadMarkersWritesOneWhenItsFolderIsThere) {
  SharedContainer set;
  auto a = set.machine("a");
  ASSERT_FALSE(a->pass());
  // As an older version left it: no marker, and none recorded.
  fs::remove(set.setFolder() / cloud::kSetMarkerName);
  a->dropEnsemble();
  {
    auto db = store::sql::Database::open(a->storePath());
    ASSERT_TRUE(db->run("DELETE FROM Z_SYNCMETA WHERE key = 'setIdentity'"));
  }
  a->addBook("U1", "one");
  ASSERT_FALSE(a->pass());
  EXPECT_TRUE(cloud::readSetIdentity(set.setFolder()));
  EXPECT_EQ(a->syncMeta("setIdentity"), base::Value(cloud::readSetIdentity(set.setFolder()).value_or("")));
}

TEST(SyncRejoin, TemporaryFilesOfAWriteCutOffAreRemovedAtTheNextPass) {
  SharedContainer set;
  auto a = set.machine("a");
  ASSERT_FALSE(a->pass());
  const fs::path own = a->machineFolder();
  for (const char* name : {".changes-0000000007.tcs.1234567.tmp", ".state-0000000002.tcs.99.tmp", ".syncthing.notes.tmp"})
    std::ofstream(own / name) << "cut off";
  a->addBook("U1", "one");
  ASSERT_FALSE(a->pass());
  EXPECT_FALSE(fs::exists(own / ".changes-0000000007.tcs.1234567.tmp"));
  EXPECT_FALSE(fs::exists(own / ".state-0000000002.tcs.99.tmp"));
  EXPECT_TRUE(fs::exists(own / ".syncthing.notes.tmp"));  // not ours
}
