/*
 * Drives the library list controller through FileListFixture: launching over a documents folder,
 * files arriving and leaving, search, collection filters, the editing toolbar, reopening the
 * last-read book, keeping its row selected, the restore offer for backups, and the alerts for
 * uploads and backups that arrive while the list is shown. Books are placed with putBook or copyIn
 * and records without files with recordWithoutFile; the list is read back through shownTitles,
 * titles per section, and shownFiles. Changes made outside the list are saved through
 * lib.context(), and tests wait with runTurn, advance or waitFor before checking the list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "filelib/backup_restore_runner.h"
#include "filelib/file_manager_defaults.h"
#include "filelib/user_selected_collection.h"
#include "filelib/wpjfm_file_list_cell.h"
#include "filelib/wpjfm_file_list_controller.h"
#include "filelib/wpjfm_http_notifications.h"
#include "platform/base/notification_center.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/search_controller.h"
#include "tests/filelib/file_list_test_support.h"
#include "toolkit/table/wpj_placeholder_view_controller.h"

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Adds nothing; every helper comes from FileListFixture.
class FileListTest : public FileListFixture {};

TEST_F(FileListTest, LaunchRecordsEveryUnrecordedBookListsThemByTitleAndKeepsRecordsWithoutFiles) {
  // The same sample book placed under two names gives two records with one title, "A Novel".
  putBook("novel.epub", "Zebra.epub");
  putBook("other.epub", "alpha.epub");
  putBook("novel.epub", "Aardvark.epub");
  // A text file is not a supported book and gets no record, as the record names below show.
  lib.put(documents() / "notes.txt");
  // Recorded before, its file gone since.
  recordWithoutFile("Lost.chm", "Lost Book");
  showList();
  // Sections go by the title's first letter: A holds both copies, L the record without a file, O
  // the other book.
  EXPECT_EQ(shownTitles(), (Rows{{"A Novel", "A Novel"}, {"Lost Book"}, {"Other Title"}}));
  EXPECT_EQ(list->tableView()->headerTitleForSection(1), "L");
  auto lost = std::dynamic_pointer_cast<WPJFMFileListCell>(list->tableView()->cellForRowAtIndexPath({1, 0}));
  ASSERT_TRUE(lost);
  EXPECT_TRUE(lost->file()->isAbsent());
  EXPECT_EQ(lost->textLabel()->attributedText().attributesAtIndex(0).foregroundColor, ui::Color::systemGray4Color());
  // No unsaved changes remain: the records made at launch have been saved.
  EXPECT_FALSE(lib.context()->hasChanges());
  EXPECT_EQ(list->title(), "All Documents");
  EXPECT_EQ(list->titleControl()->titleForSegmentAtIndex(0), "All Documents");
  // Two records of the same book under different names, and the unsupported file has none.
  EXPECT_EQ(recordNames(), (std::vector<std::string>{"Aardvark.epub", "Lost.chm", "Zebra.epub", "alpha.epub"}));

  // The file-name display sorts and titles by file name.
  WPJFileManagerDefaults().setShowsFilenameOnly(true);
  list->reloadFRC();
  // By file name "Aardvark.epub" and "alpha.epub" share section A whatever their case.
  EXPECT_EQ(shownTitles(), (Rows{{"Aardvark.epub", "alpha.epub"}, {"Lost.chm"}, {"Zebra.epub"}}));
}

TEST_F(FileListTest, ACopyAppearsOnceADeletionTakesRecordAndFileAndTheOpenBooksGoingIsReported) {
  putBook("novel.epub", "first.epub");
  showList();
  std::vector<std::string> deleted;
  list->setDidDeleteSelectedFile([&](const std::shared_ptr<WPJFMFile>& file) { deleted.push_back(*file->filename()); });

  copyIn("other.epub", "second.epub");
  // waitFor allows the copy to be noticed later; advance(5) then shows no second record appears
  // for the same file.
  ASSERT_TRUE(waitFor([&] { return shownTitles() == Rows{{"A Novel"}, {"Other Title"}}; }));
  advance(5);
  EXPECT_EQ(shownTitles(), (Rows{{"A Novel"}, {"Other Title"}}));

  // Row {1, 0} is "Other Title", the book just copied in.
  list->tableView()->simulateTapRowAtIndexPath({1, 0});
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_EQ(list->selectedFile()->filename(), "second.epub");
  // Removing the selected book deletes record and file, reports it through the delete callback and
  // clears the selection.
  list->removeFileWithURL(urlOf("second.epub"));
  runTurn();
  EXPECT_EQ(shownTitles(), Rows{{"A Novel"}});
  EXPECT_FALSE(fs::exists(documents() / "second.epub"));
  EXPECT_EQ(deleted, std::vector<std::string>{"second.epub"});
  EXPECT_EQ(list->selectedFile(), nullptr);

  // The last book gone: the placeholder takes the list's place, without search field.
  list->removeFileWithURL(urlOf("first.epub"));
  runTurn();
  ASSERT_TRUE(list->isEmpty());
  EXPECT_TRUE(list->searchController()->searchBar()->isHidden());
  auto placeholder = std::dynamic_pointer_cast<WPJPlaceholderViewController>(list->emptyPlaceholder());
  ASSERT_TRUE(placeholder);
  EXPECT_EQ(placeholder->titleLabel()->text(), "No Documents");
  EXPECT_EQ(placeholder->descriptionLabel()->text(), "Tap the “+” button to add documents.");
  EXPECT_TRUE(placeholder->imageView()->image());
  copyIn("novel.epub", "back.epub");
  // A new copy brings rows and search field back.
  ASSERT_TRUE(waitFor([&] { return !list->isEmpty(); }));
  EXPECT_FALSE(list->searchController()->searchBar()->isHidden());
}

TEST_F(FileListTest, SearchShowsMatchingTitlesAndFileNamesWithMarksAndNoRowButtons) {
  putBook("novel.epub", "story.epub");
  putBook("other.epub", "novella notes.epub");
  putBook("chemistry.chm", "lab.chm");
  showList();
  // Outside search each row has a button as its accessory view.
  ASSERT_TRUE(std::dynamic_pointer_cast<ui::Button>(list->tableView()->cellForRowAtIndexPath({0, 0})->accessoryView()));
  search("nov");
  // Title matches first, then file-name matches.
  EXPECT_EQ(shownTitles(), (Rows{{"A Novel", "Other Title"}}));
  auto cell = std::dynamic_pointer_cast<WPJFMFileListCell>(list->tableView()->cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->accessoryView(), nullptr);
  EXPECT_EQ(cell->highlightedString(), "nov");
  auto detail = cell->detailTextLabel()->attributedText();
  // Index 0 lies in the marked "nov", index 3 just past it.
  EXPECT_EQ(detail.attributesAtIndex(0).backgroundColor, ui::Color::systemYellowColor());  // "nov"ella
  EXPECT_EQ(detail.attributesAtIndex(3).backgroundColor, std::nullopt);

  list->searchController()->searchBar()->simulateCancelButtonClick();
  // Cancelling brings back all three books.
  EXPECT_EQ(shownTitles().size(), 3u);
}

TEST_F(FileListTest, CollectionsFilterTheListAndTitleIt) {
  putBook("novel.epub", "a.epub");
  putBook("other.epub", "b.epub");
  putBook("chemistry.chm", "c.chm");
  showList();
  auto fiction = addCollection(lib, "Fiction", 0);
  fiction->addFile(record("a.epub"));
  ASSERT_TRUE(lib.context()->save());
  // Saved and a turn run so the list knows the membership before it filters.
  runTurn();

  struct Case {
    std::shared_ptr<WPJFMCollection> collection;
    std::int64_t type;
    std::string title;
    std::vector<std::string> files;
  } cases[] = {
      {fiction, 0, "Fiction", {"a.epub"}},
      {nullptr, 1, "Uncollected Documents", {"b.epub", "c.chm"}},
      {nullptr, 0, "All Documents", {"a.epub", "b.epub", "c.chm"}},
  };
  for (const auto& c : cases) {
    list->setCollectionNonCollectionType(c.collection, c.type);
    EXPECT_EQ(list->title(), c.title);
    EXPECT_EQ(list->titleControl()->titleForSegmentAtIndex(0), c.title);
    std::vector<std::string> shown = shownFiles();
    // Sorted so only which files show is compared, not their display order.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, c.files) << c.title;
  }

  // Moved out of the shown collection, the open book leaves the list as if deleted.
  list->setCollectionNonCollectionType(fiction, 0);
  std::vector<std::string> deleted;
  list->setDidDeleteSelectedFile([&](const std::shared_ptr<WPJFMFile>& file) { deleted.push_back(*file->filename()); });
  // Row {0, 0} is a.epub, the only member, which becomes the open book.
  list->tableView()->simulateTapRowAtIndexPath({0, 0});
  // Leaving the shown collection counts as a deletion for the open book: the callback fires and
  // the list empties.
  fiction->removeFile(record("a.epub"));
  ASSERT_TRUE(lib.context()->save());
  runTurn();
  EXPECT_EQ(deleted, std::vector<std::string>{"a.epub"});
  EXPECT_TRUE(list->isEmpty());

  // The shown collection deleted: forgotten, the list keeps its fetch until it is told otherwise.
  lib.context()->deleteObject(fiction);
  ASSERT_TRUE(lib.context()->save());
  // Saving the deletion clears the list's collection.
  EXPECT_EQ(list->collection(), nullptr);
}

TEST_F(FileListTest, EditingCountsTheSelectedRowsOnItsToolbar) {
  for (const char* name : {"a.epub", "b.epub", "c.epub"}) putBook("novel.epub", name);
  showList();
  auto table = list->tableView();
  auto bar = list->searchController()->searchBar();
  EXPECT_EQ(list->editButtonItem()->title(), "Select");
  EXPECT_TRUE(nav->isToolbarHidden());

  list->editButtonItem()->simulateTap();
  EXPECT_TRUE(list->isEditing());
  EXPECT_FALSE(nav->isToolbarHidden());
  EXPECT_EQ(nav->toolbar()->items(), list->editingToolbarItems());
  EXPECT_EQ(list->editButtonItem()->title(), "Cancel");
  // While editing the search bar is dimmed to half opacity and ignores touches.
  EXPECT_EQ(bar->alpha(), 0.5);
  EXPECT_FALSE(bar->isUserInteractionEnabled());
  // Each toolbar item's title, with " off" added when it is disabled.
  auto counters = [&] {
    std::vector<std::string> out;
    for (const auto& item : {list->deleteItem(), list->moveItem(), list->shareItem()})
      out.push_back(item->title() + (item->isEnabled() ? "" : " off"));
    return out;
  };
  // With nothing chosen all three counts read zero and are disabled, and Delete has no tint.
  EXPECT_EQ(counters(), (std::vector<std::string>{"Delete (0) off", "Move (0) off", "Share (0) off"}));
  EXPECT_EQ(list->deleteItem()->tintColor(), std::nullopt);

  table->simulateTapRowAtIndexPath({0, 0});
  table->simulateTapRowAtIndexPath({0, 2});
  EXPECT_EQ(counters(), (std::vector<std::string>{"Delete (2)", "Move (2)", "Share (2)"}));
  // Once rows are chosen, Delete takes this fixed HSBA tint.
  EXPECT_EQ(list->deleteItem()->tintColor(), ui::Color::colorWithHSBA(1.0, 0.84, 0.72, 1.0));
  EXPECT_TRUE(selections.empty()) << "choosing rows to edit opens nothing";
  EXPECT_EQ(list->filesToEdit().size(), 2u);
  // Tapping a chosen row again unchooses it, so the counts drop to one.
  table->simulateTapRowAtIndexPath({0, 0});
  EXPECT_EQ(counters(), (std::vector<std::string>{"Delete (1)", "Move (1)", "Share (1)"}));

  // Leaving editing hides the toolbar and restores the bar's full opacity.
  list->editButtonItem()->simulateTap();
  EXPECT_FALSE(list->isEditing());
  EXPECT_EQ(list->editButtonItem()->title(), "Select");
  EXPECT_TRUE(nav->isToolbarHidden());
  EXPECT_EQ(bar->alpha(), 1.0);
}

TEST_F(FileListTest, SelectingRemembersTheBookAndTheNextListReopensIt) {
  putBook("novel.epub", "read.epub");
  recordWithoutFile("Lost.chm", "Lost Book");
  showList();
  const WPJFileManagerDefaults defaults;
  EXPECT_TRUE(selections.empty());
  // Opening a book whose file exists remembers its file name.
  list->tableView()->simulateTapRowAtIndexPath({0, 0});  // "A Novel"
  EXPECT_EQ(defaults.lastReadFilename(), "read.epub");
  list->tableView()->simulateTapRowAtIndexPath({1, 0});  // "Lost Book", absent: handed over, not remembered
  EXPECT_EQ(defaults.lastReadFilename(), "read.epub");
  ASSERT_EQ(selections.size(), 2u);
  EXPECT_EQ(selections[1].file->filename(), "Lost.chm");

  // The next list reopens it on the turn after its view loads, at its row.
  selections.clear();
  // showList builds a new list; the reopen happens on the turn after its view loads, hence
  // runTurn.
  showList();
  runTurn();
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_EQ(selections[0].file->filename(), "read.epub");
  EXPECT_EQ(selections[0].indexPath, (base::IndexPath{0, 0}));
  EXPECT_EQ(list->selectedFile(), selections[0].file);

  // A remembered book whose file is gone is forgotten, and nothing opens.
  defaults.setLastReadFilename("Lost.chm");
  selections.clear();
  showList();
  runTurn();
  EXPECT_TRUE(selections.empty());
  EXPECT_EQ(defaults.lastReadFilename(), std::nullopt);
}

TEST_F(FileListTest, TheOpenBooksRowStaysMarkedWhateverReloadsTheList) {
  putBook("novel.epub", "story.epub");
  putBook("other.epub", "notes.epub");
  showList();
  auto table = list->tableView();
  // The file names of the selected rows.
  auto marked = [&] {
    // Runs a turn first, so a reselection queued after a reload has happened before the rows are
    // read.
    runTurn();
    std::vector<std::string> names;
    for (const auto& path : table->indexPathsForSelectedRows()) {
      auto cell = std::dynamic_pointer_cast<WPJFMFileListCell>(table->cellForRowAtIndexPath(path));
      // A selected row without a cell or file is named "(no cell)" so it shows up in the failure.
      names.push_back(cell && cell->file() ? cell->file()->filename().value_or("") : "(no cell)");
    }
    return names;
  };
  const std::vector<std::string> story{"story.epub"};
  table->simulateTapRowAtIndexPath({0, 0});  // "A Novel"
  EXPECT_EQ(marked(), story);

  // Retitling and saving reloads the row, which must stay selected.
  record("story.epub")->setTitle("A Novel, Revised");  // its row reloads
  ASSERT_TRUE(lib.context()->save());
  EXPECT_EQ(shownTitles(), (Rows{{"A Novel, Revised"}, {"Other Title"}}));
  EXPECT_EQ(marked(), story);

  search("novel");
  EXPECT_EQ(marked(), story);
  list->searchController()->searchBar()->simulateCancelButtonClick();
  EXPECT_EQ(marked(), story);

  // While editing the selection is the user's; afterwards the book's row again.
  list->setEditing(true, false);
  EXPECT_TRUE(marked().empty());
  list->setEditing(false, false);
  EXPECT_EQ(marked(), story);

  // The next list reopens the book with its row marked.
  showList();
  // Fetched again because the new list has its own table.
  table = list->tableView();
  EXPECT_EQ(marked(), story);
}

TEST_F(FileListTest, AnEmptyLibraryWithABackupOffersTheRestoreExceptRightAfterItsOwnBackup) {
  // A backup of a library with one book, then a fresh start without the library.
  putBook("novel.epub", "kept.epub");
  showList();
  // runBackup writes the archive into documents; the list knows it as its own and offers nothing.
  ASSERT_TRUE(runBackup(list->backupRestoreCallbacks()));
  EXPECT_EQ(presentedAlert(), nullptr) << "the program's own archive is no backup found";
  const fs::path archive = documents() / "Tomelet_Backup.zip";
  const fs::path aside = lib.home.path() / "aside.zip";
  // Copied aside so it can be put back after clearLibrary, as a backup arriving from outside.
  fs::copy_file(archive, aside);
  closeList();
  clearLibrary();
  fs::copy_file(aside, archive);  // a backup put there from outside

  showList();
  // The offer appears on a turn after the list shows.
  runTurn();
  auto offer = presentedAlert();
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->title(), "Restore");
  EXPECT_EQ(offer->message(), "Backup file found, would you like to restore?");
  std::vector<std::string> buttons;
  for (const auto& action : offer->actions()) buttons.push_back(action->title());
  EXPECT_EQ(buttons, (std::vector<std::string>{"Restore", "Delete Backup File", "Cancel"}));

  std::vector<std::string> callbacks;
  list->setBackupRestoreDidStartBlock([&](bool restore) { callbacks.push_back(restore ? "restore started" : "backup started"); });
  list->setBackupRestoreDidEndBlcok([&](bool restore) { callbacks.push_back(restore ? "restore ended" : "backup ended"); });
  ASSERT_TRUE(offer->simulateTapActionWithTitle("Restore"));
  // advance(1) lets the first alert go before the confirmation is presented.
  advance(1);
  auto confirm = presentedAlert();
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->title(), "Restore Will Replace All Existing Data!!!");
  ASSERT_TRUE(confirm->simulateTapActionWithTitle("Restore"));
  ASSERT_TRUE(waitFor([&] {
    auto alert = presentedAlert();
    return alert && alert->title() == "Restoration Finished";
  }));
  // The start and end callbacks each fire once, with restore true.
  EXPECT_EQ(callbacks, (std::vector<std::string>{"restore started", "restore ended"}));
  EXPECT_EQ(shownTitles(), Rows{{"A Novel"}});
  EXPECT_TRUE(fs::exists(documents() / "kept.epub"));

  // Right after a backup of its own, an emptied library is offered nothing.
  presentedAlert()->simulateTapActionWithTitle("Dismiss");
  advance(1);
  closeList();
  clearLibrary();
  showList();
  // A backup of the emptied library just before the next list suppresses the offer.
  ASSERT_TRUE(runBackup(list->backupRestoreCallbacks()));
  closeList();
  showList();
  runTurn();
  EXPECT_EQ(presentedAlert(), nullptr);
}

TEST_F(FileListTest, NoRestoreOfferWithACollectionSelectedOrBooksListed) {
  // An older backup sits in documents, but with a book listed no offer appears.
  lib.put(documents() / "Tomelet.backup", "older backup");
  putBook("novel.epub", "a.epub");
  showList();
  runTurn();
  EXPECT_EQ(presentedAlert(), nullptr);
  closeList();

  // The book's file goes and an empty collection is chosen, so the next list opens on that
  // collection; still no offer.
  fs::remove(documents() / "a.epub");
  auto fiction = addCollection(lib, "Fiction", 0);
  ASSERT_TRUE(lib.context()->save());
  setUserSelectedCollection(fiction);
  showList();
  runTurn();
  EXPECT_EQ(list->collection(), fiction);
  EXPECT_EQ(presentedAlert(), nullptr);
}

TEST_F(FileListTest, ArrivalsThatNeedTheUserAreAlerted) {
  auto fiction = addCollection(lib, "Fiction", 0);
  ASSERT_TRUE(lib.context()->save());
  putBook("novel.epub", "a.epub");
  showList();

  // An upload of a name the library has already: where the record is.
  for (const auto& [collection, where] : {std::pair{std::shared_ptr<WPJFMCollection>(), "All Documents"}, {fiction, "Fiction"}}) {
    record("a.epub")->setCollection(collection);
    base::Dictionary info{{kWPJFMHTTPConnectionFileUploadURLKey, urlOf("a.epub").absoluteString()},
                          {kWPJFMHTTPConnectioFileCollectionOrderKey, std::int64_t(-1)}};
    // Both upload notifications are posted with the same info; after the pair the alert names
    // where the existing record is.
    base::NotificationCenter::defaultCenter().post(kWPJFMHTTPConnectionFileWillFinishUploadNotification, nullptr, info);
    base::NotificationCenter::defaultCenter().post(kWPJFMHTTPConnectionFileDidFinishUploadNotification, nullptr, info);
    auto alert = presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Document Exists");
    EXPECT_EQ(alert->message(), std::string("“a.epub” exists at “") + where + "”.");
    alert->simulateTapActionWithTitle("Dismiss");
    // advance(1) lets the dismissed alert go before the next round.
    advance(1);
  }

  // A backup copied in while the list lives.
  lib.put(lib.home.path() / "Tomelet.backup", "older backup");
  fs::rename(lib.home.path() / "Tomelet.backup", documents() / "Tomelet.backup");
  // The list notices the arrival by itself; waitFor polls until an alert is up.
  ASSERT_TRUE(waitFor([&] { return presentedAlert() != nullptr; }));
  EXPECT_EQ(presentedAlert()->title(), "Backup File Found");
  EXPECT_EQ(presentedAlert()->message(), "Would you like to restore from backup file?");
}

}  // namespace
