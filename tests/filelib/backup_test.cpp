#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "filelib/file_manager_defaults.h"
#include "platform/archive/archive_error.h"
#include "platform/base/uuid.h"
#include "platform/store/sqlite.h"
#include "tests/filelib/backup_test_support.h"

using namespace backup_testing;
using namespace archive_fixtures;

namespace {

std::shared_ptr<WPJFMDataCenter> center() { return WPJFMDataCenter::sharedCenter(); }

std::string ensembleIdentifier() { return WPJFileManagerDefaults().ensembleIdentifier().value_or(""); }

// Books of two kinds, a user font, hidden files and folders, and the store with their records.
void makeLibrary(LibraryHome& lib) {
  addBook(lib, "alpha.chm", randomBytes(200'000, 10));
  addBook(lib, "beta.epub", randomBytes(100'000, 11));
  writeFile(lib.home.documents() / "Serif.ttf", "font data");
  writeFile(lib.home.documents() / ".notes", "hidden");
  writeFile(lib.home.documents() / ".cache/thumbs/1.png", "thumb");
  ASSERT_TRUE(lib.context()->save());
  WPJFileManagerDefaults().setEnsembleIdentifier("CHMStore");
}

std::string zipNames(const fs::path& zip) {
  return runCommand("unzip -Z1 " + shellQuoted(zip.string()) + " | LC_ALL=C sort").output;
}

void expectIntactArchive(const fs::path& zip) {
  CommandResult test = runCommand("unzip -t " + shellQuoted(zip.string()));
  EXPECT_EQ(test.status, 0) << test.output;
  CommandResult python = runCommand("python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).testzip())' " +
                                    shellQuoted(zip.string()));
  EXPECT_EQ(python.output, "None\n");
}

}  // namespace

// A whole backup holds every item of Documents (the store as one snapshot, the older-format backup,
// hidden items) but not its predecessor; restoring it into a changed library brings the old items
// and records back, keeps what the archive does not hold, and keeps the backup file.
TEST(Backup, WholeLibraryBacksUpAndRestoresIntoAChangedLibrary) {
  LibraryHome lib;
  makeLibrary(lib);
  const fs::path documents = lib.home.documents();
  writeFile(documents / kOlderName, "older backup");
  writeFile(documents / kZipName, "the previous archive");
  addBook(lib, "gamma.chm", "unsaved when the backup starts");
  const std::string before = listing(documents, {kZipName, ".wpjfilemanager"});

  base::Error error;
  ASSERT_TRUE(center()->backupSQLDataToFilename(kZipName, true, &error)) << error.localizedDescription();
  EXPECT_EQ(zipNames(documents / kZipName),
            ".cache/\n.cache/thumbs/\n.cache/thumbs/1.png\n.notes\n.wpjfilemanager/\n.wpjfilemanager/datas.sqlite\n"
            "Serif.ttf\nTomelet.backup\nalpha.chm\nbeta.epub\ngamma.chm\n");
  expectIntactArchive(documents / kZipName);
  EXPECT_TRUE(leftoverStaging().empty());

  // The library changes: a book and its record go, one is rewritten, one arrives.
  lib.context()->deleteObject(WPJFMFile::fileByFilename("beta.epub"));
  writeFile(documents / "alpha.chm", "rewritten");
  addBook(lib, "new.chm", "new");
  ASSERT_TRUE(lib.context()->save());
  ASSERT_FALSE(fs::exists(documents / "beta.epub"));

  ASSERT_TRUE(center()->restoreFromFilename(kZipName, &error)) << error.localizedDescription();
  EXPECT_EQ(listing(documents, {kZipName, ".wpjfilemanager", "new.chm"}), before);
  EXPECT_TRUE(fs::exists(documents / "new.chm"));  // not in the archive: kept
  EXPECT_TRUE(fs::exists(documents / kZipName));
  EXPECT_EQ(recordNames(), (std::vector<std::string>{"alpha.chm", "beta.epub", "gamma.chm"}));
  EXPECT_TRUE(base::UUID::fromString(ensembleIdentifier()));
  EXPECT_TRUE(leftoverStaging().empty());
  // The restored store is the one in use: a change saves and survives a new data center.
  addBook(lib, "after.chm", "after");
  ASSERT_TRUE(lib.context()->save());
  WPJFMDataCenter::resetSharedCenterForTesting();
  EXPECT_EQ(recordNames(), (std::vector<std::string>{"after.chm", "alpha.chm", "beta.epub", "gamma.chm"}));
}

// A store-only backup holds the store folder alone; restoring it brings the records back and leaves
// the books as they are. Its name's extension is matched in any case.
TEST(Backup, StoreOnlyBackupRestoresTheRecordsAlone) {
  LibraryHome lib;
  makeLibrary(lib);
  const fs::path documents = lib.home.documents();
  writeFile(documents / ".wpjfilemanager/sync-state", "companion");
  base::Error error;
  ASSERT_TRUE(center()->backupSQLDataToFilename("Store.ZIP", false, &error)) << error.localizedDescription();
  EXPECT_EQ(zipNames(documents / "Store.ZIP"), ".wpjfilemanager/\n.wpjfilemanager/datas.sqlite\n.wpjfilemanager/sync-state\n");
  expectIntactArchive(documents / "Store.ZIP");

  addBook(lib, "later.chm", "later");
  ASSERT_TRUE(lib.context()->save());
  const std::string books = listing(documents, {".wpjfilemanager"});
  ASSERT_TRUE(center()->restoreFromFilename("Store.ZIP", &error)) << error.localizedDescription();
  EXPECT_EQ(recordNames(), (std::vector<std::string>{"alpha.chm", "beta.epub"}));
  EXPECT_EQ(listing(documents, {".wpjfilemanager"}), books);
}

// A backup that cannot be completed (the disk full, the staging folder unwritable) reports the failure
// and leaves the previous archive as it was.
TEST(Backup, FailedBackupKeepsThePreviousArchive) {
  LibraryHome lib;
  makeLibrary(lib);
  addBook(lib, "large.epub", randomBytes(3 << 20, 12));
  ASSERT_TRUE(lib.context()->save());
  const fs::path archive = lib.home.documents() / kZipName;
  writeFile(archive, "the previous archive");

  {  // Files may not grow past 1 MiB: the archive hits the limit as a full disk would stop it.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1 << 20;
    setrlimit(RLIMIT_FSIZE, &small);
    base::Error error;
    EXPECT_FALSE(center()->backupSQLDataToFilename(kZipName, true, &error));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(error.domain, kWPJFMBackupErrorDomain);
    EXPECT_EQ(readFile(archive), "the previous archive");
    EXPECT_TRUE(leftoverStaging().empty());
  }
  {  // The staging folder beside Documents cannot be made.
    const fs::path temporary = base::AppPaths::temporary();
    fs::remove_all(temporary);
    writeFile(temporary, "not a folder");
    base::Error error;
    EXPECT_FALSE(center()->backupSQLDataToFilename(kZipName, true, &error));
    EXPECT_FALSE(error.localizedDescription().empty());
    EXPECT_EQ(readFile(archive), "the previous archive");
    fs::remove(temporary);
    fs::create_directories(temporary);
  }
}

// Hostile or damaged archives restore nothing: Documents, the records and the sync identifier stay
// as they were, and the failure says why.
TEST(Backup, HostileArchivesRestoreNothing) {
  LibraryHome lib;
  makeLibrary(lib);
  const fs::path documents = lib.home.documents();
  const fs::path archive = documents / kZipName;
  const RawZipEntry replacement = storedEntry("alpha.chm", "replaced");
  std::string truncated;
  {
    writeRawZip(archive, {replacement, storedEntry("beta.epub", randomBytes(50'000, 13))});
    truncated = readFile(archive);
    truncated.resize(truncated.size() / 2);
  }
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"zip-slip", [&] { writeRawZip(archive, {replacement, storedEntry("../outside.txt", "x")}); }},
      {"absolute", [&] { writeRawZip(archive, {replacement, storedEntry("/tmp/outside.txt", "x")}); }},
      {"symlink", [&] { writeRawZip(archive, {replacement, storedEntry("link", "/etc", 0120777)}); }},
      {"truncated", [&] { writeFile(archive, truncated); }},
      {"10 GiB bomb with lying headers",
       [&] { writeRawZip(archive, {replacement, deflatedEntry("bomb.epub", zeroBomb(10 * 1024), 1 << 20, 0)}); }},
      {"more than the free space",
       [&] { writeRawZip(archive, {replacement, deflatedEntry("huge.epub", deflateRaw("x"), std::uint64_t(1) << 50, crc32Of("x"))}); }},
  };
  for (const auto& [label, make] : cases) {
    SCOPED_TRACE(label);
    make();
    const std::string before = listing(documents, {".wpjfilemanager"});
    base::Error error;
    EXPECT_FALSE(center()->restoreFromFilename(kZipName, &error));
    EXPECT_EQ(error.domain, kWPJFMBackupErrorDomain);
    EXPECT_NE(error.localizedDescription().find("Nothing was restored"), std::string::npos) << error.localizedDescription();
    EXPECT_EQ(listing(documents, {".wpjfilemanager"}), before);
    EXPECT_EQ(recordNames(), (std::vector<std::string>{"alpha.chm", "beta.epub"}));
    EXPECT_EQ(ensembleIdentifier(), "CHMStore");
    EXPECT_FALSE(fs::exists(lib.home.path() / "outside.txt"));
    EXPECT_TRUE(leftoverStaging().empty());
  }
  // The store works on after a failed restore.
  addBook(lib, "after.chm", "after");
  EXPECT_TRUE(lib.context()->save());
}

// Older-format backups (gzip over a serialized file wrapper): a store-folder root replaces the store
// folder alone; any other root replaces the whole Documents folder, the backup file excepted.
TEST(Backup, OlderFormatRestoresTheStoreOrTheWholeLibrary) {
  LibraryHome lib;
  makeLibrary(lib);
  const fs::path documents = lib.home.documents(), work = lib.home.path() / "work";
  // The backed-up library: its store snapshot and books, as a wrapper tree.
  writeFile(work / "Documents/alpha.chm", "alpha then");
  writeFile(work / "Documents/Fonts/Sans.otf", "sans");
  std::string reason;
  ASSERT_TRUE(store::sql::copyDatabaseSnapshot(center()->localPersistentStoreURL().path(),
                                               (fs::create_directories(work / "Documents/.wpjfilemanager"),
                                                work / "Documents/.wpjfilemanager/datas.sqlite"),
                                               &reason))
      << reason;
  const WrapperItem whole = wrapperItemFromFolder(work / "Documents");
  const WrapperItem storeOnly = wrapperItemFromFolder(work / "Documents/.wpjfilemanager");

  // Store only: later records go, books stay.
  addBook(lib, "later.chm", "later");
  ASSERT_TRUE(lib.context()->save());
  writeGzip(documents / kOlderName, serializeFileWrapper(storeOnly, ".wpjfilemanager", 16384));
  const std::string books = listing(documents, {".wpjfilemanager"});
  base::Error error;
  ASSERT_TRUE(center()->restoreFromFilename(kOlderName, &error)) << error.localizedDescription();
  EXPECT_EQ(recordNames(), (std::vector<std::string>{"alpha.chm", "beta.epub"}));
  EXPECT_EQ(listing(documents, {".wpjfilemanager"}), books);

  // Whole Documents: exactly the backup's items, and the backup file.
  writeGzip(documents / kOlderName, serializeFileWrapper(whole, "Documents"));
  const std::string backupBytes = readFile(documents / kOlderName);
  ASSERT_TRUE(center()->restoreFromFilename(kOlderName, &error)) << error.localizedDescription();
  EXPECT_EQ(listing(documents, {".wpjfilemanager", kOlderName}), listing(work / "Documents", {".wpjfilemanager"}));
  EXPECT_EQ(readFile(documents / kOlderName), backupBytes);
  EXPECT_EQ(recordNames(), (std::vector<std::string>{"alpha.chm", "beta.epub"}));
  EXPECT_TRUE(leftoverStaging().empty());
}

// An older-format file that cannot be read restores nothing and stays where it is, unchanged.
TEST(Backup, CorruptOlderFormatFileIsKept) {
  LibraryHome lib;
  makeLibrary(lib);
  const fs::path documents = lib.home.documents();
  writeGzip(documents / "good.backup", serializeFileWrapper(wrapperItemFromFolder(documents), "Documents"));
  std::string cut = readFile(documents / "good.backup");
  cut.resize(cut.size() / 2);
  const WrapperItem linked{"Documents", WrapperItem::Kind::Folder, "", 0755, 0,
                           {WrapperItem{"escape", WrapperItem::Kind::Link, "/etc", 0777, 0, {}}}};
  std::string withLink;
  writeGzip(documents / "link.backup", serializeFileWrapper(linked, "Documents"));
  withLink = readFile(documents / "link.backup");
  fs::remove(documents / "link.backup");
  fs::remove(documents / "good.backup");
  for (const std::string& bytes : {std::string("not gzip at all"), cut, withLink}) {
    writeFile(documents / kOlderName, bytes);
    const std::string before = listing(documents, {".wpjfilemanager"});
    base::Error error;
    EXPECT_FALSE(center()->restoreFromFilename(kOlderName, &error));
    EXPECT_EQ(readFile(documents / kOlderName), bytes);
    EXPECT_EQ(listing(documents, {".wpjfilemanager"}), before);
    EXPECT_EQ(recordNames(), (std::vector<std::string>{"alpha.chm", "beta.epub"}));
    EXPECT_EQ(ensembleIdentifier(), "CHMStore");
  }
}

// A backup whose library store cannot be the library's is refused before anything is replaced: the
// old store, the books and the sync identifier stay, and the failure names what is wrong with it.
TEST(Backup, ABackupWhoseStoreIsUnusableRestoresNothing) {
  LibraryHome lib;
  makeLibrary(lib);
  addCollection(lib, "Poems", 0);
  ASSERT_TRUE(lib.context()->save());
  const fs::path documents = lib.home.documents(), work = lib.home.path() / "work";
  fs::create_directories(work);
  std::string reason;
  ASSERT_TRUE(store::sql::copyDatabaseSnapshot(center()->localPersistentStoreURL().path(), work / "datas.sqlite", &reason)) << reason;
  const std::string sound = readFile(work / "datas.sqlite");
  std::string cut = sound;
  cut.resize(4096);  // the first page alone: the tables point past the end
  {
    auto other = store::sql::Database::open(work / "other.sqlite", &reason);
    ASSERT_TRUE(other && other->exec("CREATE TABLE notes (text)")) << reason;
  }
  const std::string foreign = readFile(work / "other.sqlite");

  auto zipWithStore = [&](const std::string& bytes) {
    return [&, bytes] {
      writeRawZip(documents / kZipName, {storedEntry("alpha.chm", "replaced"), storedEntry(".wpjfilemanager/", "", 040755),
                                         storedEntry(".wpjfilemanager/datas.sqlite", bytes)});
    };
  };
  auto olderWith = [&](WrapperItem root, const std::string& rootName) {
    return [&, root, rootName] { writeGzip(documents / kOlderName, serializeFileWrapper(root, rootName)); };
  };
  const WrapperItem textStore{".wpjfilemanager", WrapperItem::Kind::Folder, "", 0755, 0,
                              {WrapperItem{"datas.sqlite", WrapperItem::Kind::File, "plain text, no database"}}};
  const WrapperItem documentsWithoutStore{"Documents", WrapperItem::Kind::Folder, "", 0755, 0,
                                          {WrapperItem{"alpha.chm", WrapperItem::Kind::File, "replaced"}}};
  struct Case {
    const char* label;
    const char* backup;
    std::function<void()> make;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"a text file as the store", kZipName, zipWithStore("plain text, no database"), "not a database"},
      {"an empty store file", kZipName, zipWithStore(""), "no library store"},
      {"a store cut short", kZipName, zipWithStore(cut), "damaged"},
      {"another program's database", kZipName, zipWithStore(foreign), "no library store"},
      {"a store folder that is a file", kZipName,
       [&] { writeRawZip(documents / kZipName, {storedEntry("alpha.chm", "replaced"), storedEntry(".wpjfilemanager", sound)}); },
       "not a folder"},
      {"a store folder without its store", kZipName,
       [&] {
         writeRawZip(documents / kZipName, {storedEntry(".wpjfilemanager/", "", 040755), storedEntry(".wpjfilemanager/notes", "x")});
       },
       "no store file"},
      {"older format: a text file as the store", kOlderName, olderWith(textStore, ".wpjfilemanager"), "not a database"},
      {"older format: the whole library without its store", kOlderName, olderWith(documentsWithoutStore, "Documents"),
       "holds no library store"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.make();
    const std::string before = listing(documents, {".wpjfilemanager"});
    base::Error error;
    EXPECT_FALSE(center()->restoreFromFilename(c.backup, &error));
    EXPECT_EQ(error.localizedDescription().rfind("Nothing was restored: ", 0), 0u) << error.localizedDescription();
    EXPECT_NE(error.localizedDescription().find(c.reason), std::string::npos) << error.localizedDescription();
    EXPECT_EQ(listing(documents, {".wpjfilemanager"}), before);
    EXPECT_EQ(recordNames(), (std::vector<std::string>{"alpha.chm", "beta.epub"}));
    EXPECT_EQ(WPJFMCollection::collections().size(), 1u);
    EXPECT_EQ(ensembleIdentifier(), "CHMStore");
    EXPECT_TRUE(leftoverStaging().empty());
    fs::remove(documents / c.backup);
  }
  // The sound store restores (the check does not refuse a good one).
  zipWithStore(sound)();
  base::Error error;
  EXPECT_TRUE(center()->restoreFromFilename(kZipName, &error)) << error.localizedDescription();
  EXPECT_EQ(readFile(documents / "alpha.chm"), "replaced");
}
