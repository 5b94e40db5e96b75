/*
 * Drives the documents reconciler against a temporary home: the scan of the Documents folder at
 * launch, the watcher's answer to copies, replacements and removals by other programs, uploads and
 * deletions reported by the HTTP notifications, and its pause during backup and restore. The main
 * run loop uses a virtual clock, so advance moves time through the watcher's settling delays
 * without waiting. Each test holds a ConfiguredLibrary, making chm and epub the supported formats,
 * and Reports collects what the reconciler tells its delegate.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/chm_document.h"
#include "filelib/backup_restore_runner.h"
#include "filelib/wpjfm_documents_reconciler.h"
#include "filelib/wpjfm_file.h"
#include "filelib/wpjfm_http_notifications.h"
#include "platform/base/error.h"
#include "platform/base/notification_center.h"
#include "platform/dispatch/run_loop.h"
#include "tests/filelib/filelib_test_support.h"
#include "tests/filelib/library_books.h"

namespace fs = std::filesystem;

namespace {

using dispatch::RunLoop;

// Delegate that keeps, in order, each backup file name the reconciler finds and each upload that
// landed on a name already recorded.
struct Reports : WPJFMDocumentsReconcilerDelegate {
  std::vector<std::string> backups, existing;
  void reconcilerDidFindBackupFile(const std::string& name) override { backups.push_back(name); }
  void reconcilerDidReceiveUploadOfExistingDocument(const std::shared_ptr<WPJFMFile>& file) override {
    existing.push_back(file->filename().value_or(""));
  }
};

class ReconciliationTest : public ::testing::Test {
 protected:
  // Switched on before any reconciler exists, so its timers run on the clock that advance and
  // runUntil move.
  void SetUp() override { loop.useVirtualClockForTesting(); }
  // The reconciler goes before the library members are destroyed, and runFor(0) lets work already
  // queued on the loop run while they still exist.
  void TearDown() override {
    reconciler.reset();
    loop.runFor(0);
  }

  // The information provider has to be set before any file is added; the bare reconciler in the
  // launch test shows that adding without one throws.
  void startReconciler() {
    reconciler = WPJFMDocumentsReconciler::create("CHMFile", reports);
    reconciler->setInfoProvider(library_books::bookInfo);
  }
  fs::path documents() const { return lib.home.documents(); }
  base::URL urlOf(const std::string& name) const { return base::URL::fileURLWithPath((documents() / name).string()); }
  // Copies a book in as another program would: written elsewhere, then moved into place.
  void copyIn(const std::string& book, const std::string& name) {
    fs::copy_file(library_books::sampleBooks() / book, lib.home.path() / name, fs::copy_options::overwrite_existing);
    fs::rename(lib.home.path() / name, documents() / name);
  }
  std::shared_ptr<WPJFMFile> record(const std::string& name) { return WPJFMFile::fileByFilename(name); }
  std::size_t recordCount() {
    return lib.context()->countForFetchRequest(store::FetchRequest::fetchRequestWithEntityName("WPJFMFile")).value_or(0);
  }
  // Runs the loop until `done` (or the watcher's settling time has long passed).
  bool waitFor(const std::function<bool()>& done) { return loop.runUntil(done, 10); }

  RunLoop& loop = RunLoop::main();
  LibraryHome lib;
  library_books::ConfiguredLibrary configured;
  std::shared_ptr<Reports> reports = std::make_shared<Reports>();
  std::shared_ptr<WPJFMDocumentsReconciler> reconciler;
};

TEST_F(ReconciliationTest, LaunchAddsRecordsForUnrecordedFilesAndNeverRemovesRecords) {
  fs::copy_file(library_books::sampleBooks() / "chemistry.chm", documents() / "Chem.chm");
  fs::copy_file(library_books::sampleBooks() / "novel.epub", documents() / "Novel.EPUB");
  lib.put(documents() / "notes.txt");
  fs::create_directory(documents() / "Folder.chm");
  fs::copy_file(library_books::sampleBooks() / "novel.epub", documents() / ".hidden.epub");
  // A record whose file went while the program was not running.
  lib.put(documents() / "Gone.chm");
  WPJFMDataCenter::sharedCenter()->addFileWithURL(urlOf("Gone.chm"), "CHMFile", {{"title", "Gone"}}, nullptr);
  ASSERT_TRUE(lib.context()->save());
  fs::remove(documents() / "Gone.chm");

  // Expected: Chem.chm and Novel.EPUB get records, the uppercase extension included, while
  // notes.txt, a folder named like a book and a hidden file get none; Gone.chm keeps its record,
  // marked absent, giving three.
  startReconciler();
  EXPECT_TRUE(reconciler->updateFilesFromAppDocumentDirectory());
  EXPECT_FALSE(lib.context()->hasChanges()) << "saved at once";
  ASSERT_TRUE(record("Chem.chm"));
  EXPECT_EQ(record("Chem.chm")->title(), CHMDocument::initWithFileURL(urlOf("Chem.chm"))->title());
  EXPECT_FALSE(record("Chem.chm")->uid().value_or("").empty());
  EXPECT_EQ(record("Chem.chm")->entity().name(), "CHMFile");
  ASSERT_TRUE(record("Novel.EPUB"));
  EXPECT_EQ(record("Novel.EPUB")->title(), "A Novel");
  EXPECT_EQ(record("Novel.EPUB")->uid(), CHMDocument::initWithFileURL(urlOf("Novel.EPUB"))->uniqueID());
  ASSERT_TRUE(record("Gone.chm"));
  EXPECT_TRUE(record("Gone.chm")->isAbsent());
  EXPECT_EQ(recordCount(), 3u);

  // The unsupported file is found again every time, and still gets no record.
  EXPECT_TRUE(reconciler->updateFilesFromAppDocumentDirectory());
  EXPECT_EQ(recordCount(), 3u);
  fs::remove(documents() / "notes.txt");
  // With notes.txt gone every file is recorded, so the scan reports false; the unsupported file
  // alone kept the rescan true.
  EXPECT_FALSE(reconciler->updateFilesFromAppDocumentDirectory());

  // An empty provider: adding then throws a base::Exception with this name and reason instead of
  // making a record.
  WPJFMDocumentsReconciler bare("CHMFile", {});
  try {
    bare.addFileWithURL(urlOf("Chem.chm"), nullptr, false);
    ADD_FAILURE() << "added without an information provider";
  } catch (const base::Exception& e) {
    EXPECT_EQ(e.name(), "WPJFMFileListController");
    EXPECT_EQ(e.reason(), "Should provide a infoProvider.");
  }
}

TEST_F(ReconciliationTest, ACopyWhileWatchingAppearsOnceAndAReplacementRefreshesItKeepingItsCollection) {
  startReconciler();
  copyIn("novel.epub", "book.epub");
  ASSERT_TRUE(waitFor([&] { return record("book.epub") != nullptr; }));
  // Five more virtual seconds let any further watcher reports arrive, so a count of one shows the
  // copy was not added twice.
  loop.advance(5);
  EXPECT_EQ(recordCount(), 1u);
  EXPECT_FALSE(lib.context()->hasChanges()) << "the addition was saved";
  auto collection = addCollection(lib, "Reading", 0);
  collection->addFile(record("book.epub"));
  ASSERT_TRUE(lib.context()->save());

  // Replaced as a file manager does: the old one goes, the new one is copied in.
  fs::remove(documents() / "book.epub");
  // A short gap between removal and copy, as a file manager leaves; the record lives through it
  // and is refreshed rather than replaced, so it keeps its collection.
  loop.advance(0.3);
  copyIn("other.epub", "book.epub");
  ASSERT_TRUE(waitFor([&] { return record("book.epub")->title() == "Other Title"; }));
  EXPECT_NE(record("book.epub")->uid().value_or("").find("urn:other"), std::string::npos);
  EXPECT_EQ(record("book.epub")->collection(), collection);
  EXPECT_EQ(recordCount(), 1u);
  EXPECT_TRUE(reports->backups.empty());
}

TEST_F(ReconciliationTest, RemovalsByOthersDropRecordsTheProgramsOwnDeletionsAreNotUndone) {
  for (const char* name : {"a.epub", "b.epub", "c.epub", "d.epub"})
    fs::copy_file(library_books::sampleBooks() / "novel.epub", documents() / name);
  startReconciler();
  reconciler->updateFilesFromAppDocumentDirectory();

  // Two files removed at once by another program: both lose their records.
  fs::remove(documents() / "a.epub");
  fs::remove(documents() / "b.epub");
  // Both records must go although the removals came back to back.
  ASSERT_TRUE(waitFor([&] { return !record("a.epub") && !record("b.epub"); }));

  // The program's own deletions take the record and the file; a file of that name put back later is
  // the new file's, and the report of the old removal leaves it alone.
  reconciler->deleteFiles({record("c.epub")});
  reconciler->removeFileWithURL(urlOf("d.epub"));
  EXPECT_FALSE(record("c.epub"));
  EXPECT_FALSE(fs::exists(documents() / "c.epub"));
  EXPECT_FALSE(record("d.epub"));
  // After 0.2 virtual seconds the deletions are saved and d.epub's file is gone too, though
  // removeFileWithURL was given only a URL.
  loop.advance(0.2);
  EXPECT_FALSE(lib.context()->hasChanges());
  EXPECT_FALSE(fs::exists(documents() / "d.epub"));
  // A record of that name without a file here (one another device synced) is not that removal's.
  WPJFMDataCenter::sharedCenter()->addFileWithURL(urlOf("d.epub"), "CHMFile", {{"title", "Synced"}}, nullptr);
  loop.advance(1.5);
  copyIn("other.epub", "c.epub");
  reconciler->addFileWithURL(urlOf("c.epub"), nullptr, true);  // as a hand-in does
  // Five seconds on, both the new c.epub and the synced d.epub record remain, so the earlier
  // removals were not replayed against them.
  loop.advance(5);
  ASSERT_TRUE(record("c.epub"));
  EXPECT_EQ(record("c.epub")->title(), "Other Title");
  EXPECT_TRUE(fs::exists(documents() / "c.epub"));
  ASSERT_TRUE(record("d.epub"));
  EXPECT_EQ(record("d.epub")->title(), "Synced");
}

TEST_F(ReconciliationTest, UploadsGoToTheCollectionWhoseOrderTheyNameAndDeletionsFromThePageDropRecords) {
  auto zero = addCollection(lib, "Zero", 0);
  auto five = addCollection(lib, "Five", 5);
  ASSERT_TRUE(lib.context()->save());
  startReconciler();
  // Plays the HTTP server: will-finish pauses the watcher, the file is written only if absent, and
  // did-finish resumes watching and adds the record to the collection whose order matches.
  auto upload = [&](const std::string& name, std::int64_t order) {
    base::Dictionary info{{kWPJFMHTTPConnectionFileUploadURLKey, urlOf(name).absoluteString()},
                          {kWPJFMHTTPConnectioFileCollectionOrderKey, order}};
    auto& center = base::NotificationCenter::defaultCenter();
    center.post(kWPJFMHTTPConnectionFileWillFinishUploadNotification, nullptr, info);
    EXPECT_FALSE(reconciler->isWatching());
    if (!fs::exists(documents() / name)) fs::copy_file(library_books::sampleBooks() / "novel.epub", documents() / name);
    center.post(kWPJFMHTTPConnectionFileDidFinishUploadNotification, nullptr, info);
    EXPECT_TRUE(reconciler->isWatching());
  };
  struct Case {
    std::string name;
    std::int64_t order;
    std::shared_ptr<WPJFMCollection> collection;
  } cases[] = {
      {"five.epub", 5, five},  // by its order, not by its place in the list
      {"one.epub", 1, nullptr},  // the second collection's place, but no collection's order
      {"none.epub", -1, nullptr},
      {"zero.epub", 0, zero},
      {"far.epub", std::int64_t(1) << 40, nullptr},
  };
  for (const auto& c : cases) {
    upload(c.name, c.order);
    ASSERT_TRUE(record(c.name)) << c.name;
    EXPECT_EQ(record(c.name)->collection(), c.collection) << c.name;
  }
  EXPECT_TRUE(reports->existing.empty());

  // A name that already has a record keeps its collection; the list is told to say so.
  upload("five.epub", 0);
  EXPECT_EQ(record("five.epub")->collection(), five);
  EXPECT_EQ(reports->existing, std::vector<std::string>{"five.epub"});
  loop.advance(5);
  EXPECT_EQ(recordCount(), 5u) << "the watcher added no upload a second time";

  fs::remove(documents() / "zero.epub");
  // A deletion through the page removes the file first and then posts; the record goes at once,
  // without waiting on the watcher.
  base::NotificationCenter::defaultCenter().post(kWPJFMHTTPConnectionFileDidDeleteNotification, nullptr,
                                                 {{kWPJFMHTTPConnectionFileUploadURLKey, urlOf("zero.epub").absoluteString()}});
  EXPECT_FALSE(record("zero.epub"));
}

TEST_F(ReconciliationTest, TheWatcherRestsDuringBackupAndRestoreAndTakesNoOwnArchiveForAnArrival) {
  for (const char* name : {"a.epub", "b.epub"}) fs::copy_file(library_books::sampleBooks() / "novel.epub", documents() / name);
  startReconciler();
  reconciler->updateFilesFromAppDocumentDirectory();
  WPJFMBackupRestoreCallbacks callbacks{[&](bool) { reconciler->backupRestoreDidStart(); },
                                        [&](bool) { reconciler->backupRestoreDidEnd(); }};
  int finished = 0;
  auto completion = [&](const std::optional<base::Error>& failure) {
    EXPECT_FALSE(failure) << failure->localizedDescription();
    ++finished;
  };

  // Watching stops as soon as the backup starts, before it finishes.
  WPJFMRunBackup(true, callbacks, completion);
  EXPECT_FALSE(reconciler->isWatching());
  ASSERT_TRUE(loop.runUntil([&] { return finished == 1; }, 60));
  EXPECT_TRUE(reconciler->isWatching());
  lib.put(documents() / "later.txt");  // another change of the folder
  // Twelve seconds after an unrelated change, the archive the program wrote itself has still not
  // been reported as a found backup.
  loop.advance(12);
  EXPECT_TRUE(reports->backups.empty()) << "the program's own archive is no backup found";

  // One lost by the user, then the library restored: the restored records stay, files and all.
  reconciler->deleteFiles({record("b.epub")});
  // Restores from the archive named first in the configuration; b.epub, deleted with its file
  // after the backup, comes back with record and file.
  WPJFMRunRestore("Tomelet_Backup.zip", callbacks, completion);
  ASSERT_TRUE(loop.runUntil([&] { return finished == 2; }, 60));
  loop.advance(12);
  for (const char* name : {"a.epub", "b.epub"}) {
    ASSERT_TRUE(record(name)) << name;
    EXPECT_TRUE(fs::exists(documents() / name)) << name;
  }
  EXPECT_TRUE(reports->backups.empty());

  // A backup that arrives from elsewhere is one.
  lib.put(lib.home.path() / "Tomelet.backup", "older backup");
  // Written elsewhere and then moved in, as another program delivers it; under the second
  // configured backup name it is reported once to the delegate.
  fs::rename(lib.home.path() / "Tomelet.backup", documents() / "Tomelet.backup");
  ASSERT_TRUE(waitFor([&] { return !reports->backups.empty(); }));
  EXPECT_EQ(reports->backups, std::vector<std::string>{"Tomelet.backup"});
}

}  // namespace
