/*
 * Checks the list's backup, restore and backup help flows. SetUp installs a web engine factory
 * whose scripted engines answer only the help page's viewport script and fail the test on any
 * other script; each engine is collected so the help test can inspect it. TearDown removes the
 * factory after the fixture's own teardown. Backup and restore finish after the tapped action
 * returns, so the helpers wait for an alert with a given title before tapping its action.
 * archive() is the zip in Documents that backup writes and restore reads first.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "filelib/user_selected_collection.h"
#include "filelib/wpjfm_help_controller.h"
#include "platform/base/app_paths.h"
#include "platform/ui/navigation_item.h"
#include "platform/web/web_view.h"
#include "tests/filelib/file_list_test_support.h"
#include "tests/platform/archive/archive_fixtures.h"
#include "tests/support/scripted_engine.h"

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Titles = std::vector<std::string>;

class FileListBackupTest : public FileListFixture {
 protected:
  void SetUp() override {
    FileListFixture::SetUp();
    // The help screen's page: the only script it runs is the viewport's.
    web::WebView::setDefaultEngineFactory([this] {
      auto engine = std::make_unique<testing_support::ScriptedEngine>(
          [](const std::string& script) { ADD_FAILURE() << "unexpected script: " << script; });
      // The viewport script is answered with no value. Any other script hits the failure callback
      // above.
      engine->answerScript(WPJFMHelpController::kViewportScript, std::nullopt);
      engines.push_back(engine.get());
      return engine;
    });
  }
  void TearDown() override {
    FileListFixture::TearDown();
    web::WebView::setDefaultEngineFactory(nullptr);
  }

  static Titles actionTitles(const std::shared_ptr<ui::AlertController>& alert) {
    Titles titles;
    for (const auto& action : alert->actions()) titles.push_back(action->title());
    return titles;
  }
  // Polls through waitFor until an alert with exactly this title is shown. found stays null if
  // none turns up.
  std::shared_ptr<ui::AlertController> waitForAlert(const std::string& title) {
    std::shared_ptr<ui::AlertController> found;
    waitFor([&] {
      auto alert = presentedAlert();
      if (alert && alert->title() == title) found = alert;
      return found != nullptr;
    });
    return found;
  }
  void tap(const std::string& alertTitle, const std::string& action) {
    auto alert = waitForAlert(alertTitle);
    ASSERT_TRUE(alert) << alertTitle;
    ASSERT_TRUE(alert->simulateTapActionWithTitle(action)) << action;
    advance(1);
  }
  fs::path archive() const { return documents() / "Tomelet_Backup.zip"; }

  std::vector<testing_support::ScriptedEngine*> engines;
};

TEST_F(FileListBackupTest, BackupAsksWhatToSaveAndSaysWhereItWent) {
  putBook("novel.epub", "kept.epub");
  showList();
  std::vector<std::string> callbacks;
  // The start and end blocks record which flow ran, so each backup can be checked to report
  // exactly one start and one end.
  list->setBackupRestoreDidStartBlock([&](bool restore) { callbacks.push_back(restore ? "restore started" : "backup started"); });
  list->setBackupRestoreDidEndBlcok([&](bool restore) { callbacks.push_back(restore ? "restore ended" : "backup ended"); });

  // withBooks tells whether the book file is expected inside the archive for that choice.
  for (const auto& [choice, withBooks] : {std::pair{"Backup Whole Data", true}, {"Backup Without Document Files", false}}) {
    SCOPED_TRACE(choice);
    callbacks.clear();
    list->showBackupActions();
    auto ask = presentedAlert();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->title(), "Backup");
    EXPECT_EQ(ask->message(), "");
    EXPECT_EQ(actionTitles(ask), (Titles{"Backup Whole Data", "Backup Without Document Files", "Help", "Cancel"}));
    tap("Backup", choice);

    auto done = waitForAlert("Backup Finished");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->message(),
              "The backup is saved to “Tomelet_Backup.zip” in the Documents folder; you can open that folder from your file manager.");
    EXPECT_EQ(actionTitles(done), (Titles{"Help", "Dismiss"}));
    EXPECT_EQ(callbacks, (std::vector<std::string>{"backup started", "backup ended"}));
    // unzip -Z1 lists one entry name per line. The store's sqlite file is expected with either
    // choice, and kept.epub only with whole data.
    const std::string entries = archive_fixtures::runCommand("unzip -Z1 " + archive_fixtures::shellQuoted(archive().string())).output;
    EXPECT_NE(entries.find(".wpjfilemanager/datas.sqlite"), std::string::npos) << entries;
    EXPECT_EQ(entries.find("kept.epub") != std::string::npos, withBooks) << entries;
    tap("Backup Finished", "Dismiss");
  }
}

// A backup that cannot be written says so, never "Backup Finished", and the previous archive stays.
TEST_F(FileListBackupTest, AFailedBackupIsReportedAndKeepsThePreviousArchive) {
  closeList();
  archive_fixtures::writeFile(archive(), "the previous archive");
  putBook("novel.epub", "kept.epub");
  showList();
  const fs::path temporary = base::AppPaths::temporary();
  fs::remove_all(temporary);
  // A plain file where the temporary folder should be leaves backup nowhere to stage.
  archive_fixtures::writeFile(temporary, "not a folder");  // no staging beside Documents

  list->showBackupActions();
  tap("Backup", "Backup Whole Data");
  auto failed = waitForAlert("Backup Failed");
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->message().empty());
  EXPECT_EQ(actionTitles(failed), (Titles{"Dismiss"}));
  // The failed backup left the previous archive's contents exactly as written.
  EXPECT_EQ(archive_fixtures::readFile(archive()), "the previous archive");
  // Puts the temporary folder back as a folder for whatever runs next.
  fs::remove(temporary);
  fs::create_directories(temporary);
}

TEST_F(FileListBackupTest, RestoreTakesTheFirstBackupFileAndSaysHowItWent) {
  putBook("novel.epub", "kept.epub");
  showList();

  // No backup file: the list says which one to put into Documents.
  list->restoreFromFirstBackupFile();
  auto missing = presentedAlert();
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->title(), "Backup File Not Found");
  EXPECT_EQ(missing->message(), "Make sure you've added the backup file “Tomelet_Backup.zip” into Documents.");
  EXPECT_EQ(actionTitles(missing), (Titles{"Help", "Dismiss"}));
  tap("Backup File Not Found", "Dismiss");

  // Both names present: the zip archive is taken (the older-format file is no backup at all).
  ASSERT_TRUE(runBackup(list->backupRestoreCallbacks()));
  closeList();
  lib.put(documents() / "Tomelet.backup", "not a backup");
  recordWithoutFile("later.chm", "Later");
  showList();
  EXPECT_EQ(shownTitles(), (Rows{{"A Novel"}, {"Later"}}));
  list->restoreFromFirstBackupFile();
  auto confirm = presentedAlert();
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->title(), "Restore Will Replace All Existing Data!!!");
  EXPECT_EQ(actionTitles(confirm), (Titles{"Restore", "Cancel"}));
  tap(confirm->title(), "Restore");
  auto finished = waitForAlert("Restoration Finished");
  ASSERT_TRUE(finished);
  EXPECT_EQ(actionTitles(finished), (Titles{"Delete Backup", "Dismiss"}));
  // Only the backed-up record is left; "Later" is gone.
  EXPECT_EQ(shownTitles(), Rows{{"A Novel"}});
  // Delete Backup removes both backup names from Documents, not only the zip that was restored.
  tap("Restoration Finished", "Delete Backup");
  EXPECT_FALSE(fs::exists(archive()));
  EXPECT_FALSE(fs::exists(documents() / "Tomelet.backup"));

  // A damaged archive restores nothing and says so.
  closeList();
  // The damaged text written under the zip's name makes the restore fail.
  lib.put(archive(), "damaged");
  showList();
  list->restoreFromFirstBackupFile();
  tap("Restore Will Replace All Existing Data!!!", "Restore");
  auto failed = waitForAlert("Restoration Failed");
  ASSERT_TRUE(failed);
  // rfind at position 0 checks that the message starts with "Nothing was restored". The list is
  // unchanged afterward.
  EXPECT_EQ(failed->message().rfind("Nothing was restored", 0), 0u) << failed->message();
  EXPECT_EQ(actionTitles(failed), (Titles{"Dismiss"}));
  EXPECT_EQ(shownTitles(), Rows{{"A Novel"}});
}

// After a restore the list holds the restored store's records: the open book is found again, so
// deleting it still lets the reading screen go, and the shown collection stays selected everywhere.
TEST_F(FileListBackupTest, AfterARestoreTheOpenBookAndTheShownCollectionAreTheRestoredOnes) {
  putBook("novel.epub", "first.epub");
  putBook("other.epub", "second.epub");
  showList();
  auto poems = addCollection(lib, "Poems", 3);
  poems->addFile(record("first.epub"));
  poems->addFile(record("second.epub"));
  ASSERT_TRUE(lib.context()->save());
  setUserSelectedCollection(poems);
  // The list shows Poems (type 0) and the stored choice is Poems, so both can be checked after the
  // restore.
  list->setCollectionNonCollectionType(poems, 0);
  std::vector<std::string> letGo;
  list->setDidDeleteSelectedFile([&](const std::shared_ptr<WPJFMFile>& file) { letGo.push_back(*file->filename()); });
  // Tapping row {1, 0} makes second.epub the open book before the backup is taken.
  list->tableView()->simulateTapRowAtIndexPath({1, 0});
  ASSERT_EQ(list->selectedFile()->filename(), "second.epub");
  ASSERT_TRUE(runBackup(list->backupRestoreCallbacks()));

  list->restoreFromBackupFile("Tomelet_Backup.zip");
  tap("Restore Will Replace All Existing Data!!!", "Restore");
  tap("Restoration Finished", "Dismiss");
  ASSERT_TRUE(list->selectedFile());
  // record() reads the store as it is after the restore, so equality shows the list swapped in the
  // restored record.
  EXPECT_EQ(list->selectedFile(), record("second.epub")) << "the restored store's record";
  auto selected = userSelectedCollection();
  ASSERT_TRUE(selected) << "the selection survives the restore";
  EXPECT_EQ(selected->name(), "Poems");
  EXPECT_EQ(list->collection(), selected);
  EXPECT_EQ(list->title(), "Poems");

  // The open book deleted from the list: the reading screen lets it go.
  list->deleteFiles({record("second.epub")}, nullptr, false);
  runTurn();
  EXPECT_EQ(letGo, std::vector<std::string>{"second.epub"});
  EXPECT_EQ(shownTitles(), Rows{{"A Novel"}});
  // The collection deleted in the restored store: the list forgets it.
  lib.context()->deleteObject(selected);
  ASSERT_TRUE(lib.context()->save());
  runTurn();
  EXPECT_FALSE(list->collection());
}

TEST_F(FileListBackupTest, HelpShowsThePageNamingTheBackupFile) {
  showList();
  list->showBackupActions();
  tap("Backup", "Help");
  auto help = presentedScreen<WPJFMHelpController>();
  ASSERT_TRUE(help);
  EXPECT_EQ(help->title(), "Backup and Restore");
  auto done = help->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->systemItem(), ui::BarButtonSystemItem::Done);

  // Exactly one web view was built, the help screen's.
  ASSERT_EQ(engines.size(), 1u);
  auto* engine = engines.front();
  // Waits until the engine has run a script, then checks that the viewport script was the only
  // one.
  ASSERT_TRUE(waitFor([&] { return !engine->evaluatedScripts().empty(); }));
  EXPECT_EQ(engine->evaluatedScripts(), std::vector<std::string>{WPJFMHelpController::kViewportScript});
  const std::string page(engine->pageData().begin(), engine->pageData().end());
  EXPECT_NE(page.find("<code>Tomelet_Backup.zip</code>"), std::string::npos);
  ASSERT_TRUE(engine->pageResponse());
  // The page loads with the help screen's base URL, the folder that holds the help file on disk.
  EXPECT_EQ(engine->pageResponse()->url.absoluteString(), help->baseURL().absoluteString());
  EXPECT_TRUE(fs::exists(fs::path(help->baseURL().path()) / "help_backup_restore.html"));
  // The web view fills the help screen's view.
  EXPECT_EQ(help->webView()->frame(), help->view()->bounds());

  ASSERT_TRUE(done->simulateTap());
  advance(1);
  EXPECT_FALSE(presentedScreen<WPJFMHelpController>());

  // Pushed onto a stack of other screens it has no Done item of its own.
  auto stack = ui::NavigationController::initWithRootViewController(ui::ViewController::init());
  auto pushed = WPJFMHelpController::initWithHTMLBaseURL("<p>help</p>", help->baseURL());
  stack->pushViewController(pushed, false);
  pushed->loadViewIfNeeded();
  EXPECT_FALSE(pushed->navigationItem()->rightBarButtonItem());
}

}  // namespace
