/*
 * Exercises the file list's actions through simulated taps: the per-row menu for rename, move,
 * delete and share, edit-mode share and delete of the selected rows, the add sheet with its URL
 * opener and document picker, and the more sheet. The helpers read an alert's action titles, find
 * a row's accessory button, pick a menu entry by its image name, tap an alert action, fill and
 * submit the rename editor, and name the item a sheet's popover is anchored to. Results are
 * checked on disk under documents() and in the records through recordNames, after advance steps
 * that let presentations, saves and the folder watcher run.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "filelib/file_manager_defaults.h"
#include "filelib/wpjfm_collection_list_controller.h"
#include "filelib/wpjfm_editor_controller.h"
#include "platform/base/app_paths.h"
#include "platform/ui/activity_view_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/document_picker_view_controller.h"
#include "platform/ui/menu.h"
#include "platform/ui/presentation_controller.h"
#include "tests/filelib/file_list_test_support.h"
#include "tests/support/file_contents.h"

namespace fs = std::filesystem;

namespace {

using Titles = std::vector<std::string>;

class FileListActionsTest : public FileListFixture {
 protected:
  static Titles actionTitles(const std::shared_ptr<ui::AlertController>& alert) {
    Titles titles;
    for (const auto& action : alert->actions()) titles.push_back(action->title());
    return titles;
  }
  std::shared_ptr<ui::View> rowButton(const base::IndexPath& path) {
    // The row's button is its cell's accessory view. The result is null when the table gives no
    // cell for the path.
    auto cell = list->tableView()->cellForRowAtIndexPath(path);
    return cell ? cell->accessoryView() : nullptr;
  }
  // Taps the row's button and picks the menu's entry with the image.
  void rowAction(const base::IndexPath& path, const std::string& image) {
    auto button = std::dynamic_pointer_cast<ui::Button>(rowButton(path));
    ASSERT_TRUE(button);
    button->simulateTap();
    auto interaction = list->editMenuInteraction();
    ASSERT_TRUE(interaction->isMenuPresented());
    // Entries are matched by image name, not title. The first match is picked and the helper
    // returns, so ADD_FAILURE is reached only when no entry matches.
    for (const auto& action : interaction->presentedMenu()->shownActions())
      if (action->imageName() == image) {
        ASSERT_TRUE(interaction->simulatePickAction(action));
        advance(1);
        return;
      }
    ADD_FAILURE() << "no entry " << image;
  }
  void tap(const std::string& action) {
    auto alert = presentedAlert();
    ASSERT_TRUE(alert);
    // Fails the test when no alert is shown or the alert has no action with that title.
    ASSERT_TRUE(alert->simulateTapActionWithTitle(action)) << action;
    advance(1);
  }
  // Types into the rename editor shown now and taps Done.
  void rename(const std::string& title, const std::string& filename) {
    auto editor = presentedScreen<WPJFMEditorController>();
    ASSERT_TRUE(editor);
    editor->titleField()->setText(title);
    editor->filenameField()->setText(filename);
    editor->navigationItem()->rightBarButtonItem()->simulateTap();
    advance(1);
  }
  // The add and more items are the first and second left bar items. at() throws if either is
  // missing.
  std::shared_ptr<ui::BarButtonItem> addItem() { return list->navigationItem()->leftBarButtonItems().at(0); }
  std::shared_ptr<ui::BarButtonItem> moreItem() { return list->navigationItem()->leftBarButtonItems().at(1); }
  std::string sheetAnchor() {
    auto alert = presentedAlert();
    auto popover = alert ? std::dynamic_pointer_cast<ui::PopoverPresentationController>(alert->presentationController()) : nullptr;
    if (!popover) return "none";
    // The bar item is checked before the source view. Any bar item other than add or more reads
    // "item". A missing alert, a missing popover or no anchor at all reads "none".
    if (popover->barButtonItem()) return popover->barButtonItem() == addItem() ? "add" : popover->barButtonItem() == moreItem() ? "more" : "item";
    return popover->sourceView() ? "view" : "none";
  }
};

TEST_F(FileListActionsTest, ARowsMenuMovesSharesAndDeletesThatRowsFileAndTheOpenBookIsLetGoFirst) {
  putBook("novel.epub", "first.epub");
  putBook("other.epub", "second.epub");
  showList();
  std::vector<std::string> events;
  // The callback notes whether the file is still on disk when it runs. The expected "(file there)"
  // below shows that it runs before the file is removed.
  list->setDidDeleteSelectedFile([&](const std::shared_ptr<WPJFMFile>& file) {
    // The reading screen empties while the file is still there.
    events.push_back("let go " + *file->filename() + (fs::exists(documents() / *file->filename()) ? " (file there)" : ""));
  });

  // The menu: four entries by picture, at the row's button.
  auto button = std::dynamic_pointer_cast<ui::Button>(rowButton({1, 0}));
  ASSERT_TRUE(button);
  button->simulateTap();
  auto interaction = list->editMenuInteraction();
  ASSERT_TRUE(interaction->isMenuPresented());
  Titles images;
  for (const auto& action : interaction->presentedMenu()->shownActions()) images.push_back(action->imageName());
  EXPECT_EQ(images, (Titles{"pencil.line", "folder", "trash", "square.and.arrow.up"}));
  // The menu targets the button's frame, converted from its superview into the table's
  // coordinates.
  EXPECT_EQ(interaction->presentedTargetRect(), button->superview()->convertRectToView(button->frame(), list->tableView().get()));
  // Dismissed here so that each rowAction call opens the menu afresh.
  interaction->dismissMenu();

  rowAction({1, 0}, "square.and.arrow.up");
  auto share = presentedScreen<ui::ActivityViewController>();
  ASSERT_TRUE(share);
  ASSERT_EQ(share->activityItems().size(), 1u);
  // The single shared item is the URL of second.epub. The popover hangs from the row's button.
  EXPECT_EQ(std::get<base::URL>(share->activityItems()[0]).path(), urlOf("second.epub").path());
  auto popover = std::dynamic_pointer_cast<ui::PopoverPresentationController>(share->presentationController());
  ASSERT_TRUE(popover);
  EXPECT_EQ(popover->sourceView(), rowButton({1, 0}));
  // Finishing with no activity and false ends the share without doing anything.
  share->finishWithActivity(std::nullopt, false);
  advance(1);

  // Moving to a collection takes that row's record alone.
  rowAction({1, 0}, "folder");
  auto collections = presentedScreen<WPJFMCollectionListController>();
  ASSERT_TRUE(collections);
  ASSERT_EQ(collections->filesToMove().size(), 1u);
  EXPECT_EQ(collections->filesToMove()[0]->filename(), "second.epub");
  // Dismissing without choosing a row leaves the record where it was.
  collections->navigationController()->dismiss(false);
  runTurn();

  // Tapping row {1, 0} makes second.epub the open book, so deleting it must call the let-go
  // callback.
  list->tableView()->simulateTapRowAtIndexPath({1, 0});
  rowAction({1, 0}, "trash");
  auto ask = presentedAlert();
  ASSERT_TRUE(ask);
  // The confirmation is titled with the record's title, not its filename, and hangs from a view,
  // the row's button.
  EXPECT_EQ(ask->title(), "Other Title");
  EXPECT_EQ(actionTitles(ask), (Titles{"Delete", "Cancel"}));
  EXPECT_EQ(sheetAnchor(), "view");
  tap("Cancel");
  EXPECT_TRUE(fs::exists(documents() / "second.epub"));
  EXPECT_TRUE(events.empty());

  rowAction({1, 0}, "trash");
  tap("Delete");
  // Deleting lets go of the open book first, then removes both the file and the record, and ends
  // edit mode.
  EXPECT_EQ(events, Titles{"let go second.epub (file there)"});
  EXPECT_FALSE(fs::exists(documents() / "second.epub"));
  EXPECT_EQ(recordNames(), Titles{"first.epub"});
  EXPECT_FALSE(list->isEditing());
}

TEST_F(FileListActionsTest, EditingModeDeletesAndSharesTheSelectedRows) {
  for (const char* name : {"a.epub", "b.epub", "c.epub", "d.epub"}) putBook("novel.epub", name);
  showList();
  list->editButtonItem()->simulateTap();
  // Rows 0, 1 and 3 are selected, so row 2 stays. Its name is read from shownFiles because the
  // list's sort decides which file that is.
  for (std::size_t row : {0, 1, 3}) list->tableView()->simulateTapRowAtIndexPath({0, row});
  const std::string kept = shownFiles()[2];

  list->shareItem()->simulateTap();
  advance(1);
  auto share = presentedScreen<ui::ActivityViewController>();
  ASSERT_TRUE(share);
  // One share item per selected row, anchored to the share bar item rather than a row.
  EXPECT_EQ(share->activityItems().size(), 3u);
  EXPECT_EQ(std::dynamic_pointer_cast<ui::PopoverPresentationController>(share->presentationController())->barButtonItem(),
            list->shareItem());
  share->finishWithActivity(std::nullopt, false);
  advance(1);

  list->deleteItem()->simulateTap();
  advance(1);
  auto ask = presentedAlert();
  ASSERT_TRUE(ask);
  // The title counts the selection: three rows give "Delete 3 files".
  EXPECT_EQ(ask->title(), "Delete 3 files");
  tap("Delete");
  EXPECT_EQ(recordNames(), Titles{kept});
  // Only the unselected file is left on disk.
  for (const char* name : {"a.epub", "b.epub", "c.epub", "d.epub"}) EXPECT_EQ(fs::exists(documents() / name), name == kept);
  EXPECT_FALSE(list->isEditing());
}

TEST_F(FileListActionsTest, RenameMovesTheFileWithItsRecordAndRefusesUnusableOrTakenNames) {
  putBook("novel.epub", "book.epub");
  putBook("other.epub", "taken.epub");
  showList();
  // The last-read filename points at book.epub so the rename can be checked for carrying it over.
  WPJFileManagerDefaults().setLastReadFilename("book.epub");

  // Each refused name leaves the record and both files as they were; the editor stays open.
  struct Refusal {
    std::string typed;
    const char* message;
  };
  // The original's ".epub" is appended before the check, as the messages show: "taken" becomes
  // "taken.epub", which exists already. A path separator, "..", a leading dot or a NUL is refused.
  // The NUL case is built with an explicit length of 5, since a plain literal would stop at the
  // NUL; only its alert title is checked.
  for (const auto& [typed, message] : {Refusal{"taken", "“taken.epub” is already taken."},
                                       Refusal{"../outside", "“../outside.epub” can't be used as a file name."},
                                       Refusal{"sub/dir", "“sub/dir.epub” can't be used as a file name."},
                                       Refusal{".hidden", "“.hidden.epub” can't be used as a file name."},
                                       Refusal{"a..b", "“a..b.epub” can't be used as a file name."},
                                       Refusal{std::string("nul\0x", 5), nullptr}}) {
    SCOPED_TRACE(typed);
    rowAction({0, 0}, "pencil.line");
    auto editor = presentedScreen<WPJFMEditorController>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), "Rename Document");
    rename("Changed", typed);
    auto alert = presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Cannot Rename");
    if (message) EXPECT_EQ(alert->message(), message);
    tap("Dismiss");
    // Dismiss leaves the editor presented, so it is cancelled by hand before the next round.
    EXPECT_TRUE(presentedScreen<WPJFMEditorController>());
    presentedScreen<WPJFMEditorController>()->cancel();
    advance(1);
    EXPECT_EQ(record("book.epub")->title(), "A Novel");
    // The taken file still holds the bytes of the sample other.epub, so nothing was written over
    // it.
    EXPECT_EQ(testing_support::readFile(documents() / "taken.epub"), testing_support::readFile(library_books::sampleBooks() / "other.epub"));
  }
  EXPECT_EQ(recordNames(), (Titles{"book.epub", "taken.epub"}));

  // A usable name moves the file; the typed title stays once the watcher has seen the move.
  rowAction({0, 0}, "pencil.line");
  rename("My Novel", "renamed");
  EXPECT_FALSE(presentedScreen<WPJFMEditorController>());
  // advance(5) gives the folder watcher time to see the move. The record then carries the new
  // filename with the typed title.
  advance(5);
  EXPECT_FALSE(fs::exists(documents() / "book.epub"));
  EXPECT_TRUE(fs::exists(documents() / "renamed.epub"));
  EXPECT_EQ(recordNames(), (Titles{"renamed.epub", "taken.epub"}));
  EXPECT_EQ(record("renamed.epub")->title(), "My Novel");
  // The last-read filename follows the rename.
  EXPECT_EQ(WPJFileManagerDefaults().lastReadFilename(), "renamed.epub");

  // The same name changes the title alone.
  rowAction({0, 0}, "pencil.line");
  // An unchanged filename leaves the file where it is and updates only the title.
  rename("Only the Title", "renamed");
  advance(5);
  EXPECT_EQ(record("renamed.epub")->title(), "Only the Title");
  EXPECT_TRUE(fs::exists(documents() / "renamed.epub"));
}

TEST_F(FileListActionsTest, TheAddMenuPicksBooksOpensTheDocumentsFolderAndNeverOverwrites) {
  putBook("novel.epub", "kept.epub");
  showList();
  std::vector<std::string> opened;
  // The opener records each path it is asked to open and reports success. It is removed after
  // these two entries.
  ui::Application::sharedApplication()->setURLOpener([&](const base::URL& url, const std::function<void(bool)>& done) {
    opened.push_back(url.path());
    if (done) done(true);
  });

  addItem()->simulateTap();
  advance(1);
  auto sheet = presentedAlert();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title(), "Add documents from");
  EXPECT_EQ(actionTitles(sheet), (Titles{"Open Files…", "Desktop Web Browser", "Open the Documents Folder",
                                         "Show Documents in the File Manager", "Refresh File List", "Cancel"}));
  EXPECT_EQ(sheetAnchor(), "add");
  // Tapping an entry closes the sheet, so the add item is tapped again when no alert is shown
  // before the next entry.
  for (const char* entry : {"Open the Documents Folder", "Show Documents in the File Manager"}) {
    if (!presentedAlert()) {
      addItem()->simulateTap();
      advance(1);
    }
    tap(entry);
  }
  // Both entries open the Documents folder path.
  EXPECT_EQ(opened, (Titles{documents().string(), documents().string()}));
  ui::Application::sharedApplication()->setURLOpener(nullptr);

  testing_support::TempDir outside;
  // Copies a sample book outside the library under the given name, then opens the picker through
  // the add sheet. The picker must offer the two book types and import as a copy. advance(5) lets
  // the import finish.
  auto pick = [&](const std::string& name, const std::string& book) {
    fs::copy_file(library_books::sampleBooks() / book, outside.path() / name, fs::copy_options::overwrite_existing);
    addItem()->simulateTap();
    advance(1);
    tap("Open Files…");
    auto picker = presentedScreen<ui::DocumentPickerViewController>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->contentTypeIdentifiers(), (Titles{"com.microsoft.chm-archive", "org.idpf.epub-container"}));
    EXPECT_TRUE(picker->asCopy());
    picker->pickDocumentsAtURLs({base::URL::fileURLWithPath((outside.path() / name).string())});
    advance(5);
  };

  // Capitals in the extension are a book all the same; the user's file stays where it was.
  pick("Shouting.EPUB", "other.epub");
  EXPECT_TRUE(fs::exists(documents() / "Shouting.EPUB"));
  EXPECT_TRUE(fs::exists(outside.path() / "Shouting.EPUB"));
  EXPECT_EQ(recordNames(), (Titles{"Shouting.EPUB", "kept.epub"}));
  // The incoming folder is empty after the import: nothing is left behind there.
  EXPECT_EQ(std::distance(fs::directory_iterator(base::AppPaths::incoming()), {}), 0);

  // A name the library holds already: said, and nothing replaced.
  pick("kept.epub", "other.epub");
  auto exists = presentedAlert();
  ASSERT_TRUE(exists);
  EXPECT_EQ(exists->title(), "Document Exists");
  EXPECT_EQ(exists->message(), "“kept.epub” exists at “All Documents”.");
  tap("Dismiss");
  // kept.epub still holds novel.epub's bytes although other.epub was picked under that name.
  EXPECT_EQ(testing_support::readFile(documents() / "kept.epub"), testing_support::readFile(library_books::sampleBooks() / "novel.epub"));

  // The refusal goes by the extension: the file's content is a valid EPUB copied as notes.txt.
  pick("notes.txt", "novel.epub");
  auto unsupported = presentedAlert();
  ASSERT_TRUE(unsupported);
  EXPECT_EQ(unsupported->title(), "File Not Supported");
  EXPECT_EQ(unsupported->message(), "Tomelet only supports CHM and EPUB files.");
  tap("OK");
  EXPECT_FALSE(fs::exists(documents() / "notes.txt"));
  EXPECT_EQ(recordNames(), (Titles{"Shouting.EPUB", "kept.epub"}));
  EXPECT_TRUE(fs::is_empty(base::AppPaths::incoming()));  // the copies left out are gone too
}

TEST_F(FileListActionsTest, TheMoreMenuOffersSyncOnlyWhenOfferedAndTogglesTheFileNameDisplay) {
  putBook("novel.epub", "Zebra.epub");
  putBook("other.epub", "alpha.epub");
  showList();
  // The sync entry is put first only when the configuration supports cloud sync. The setting is
  // put back to false after the loop so later steps see the plain sheet.
  for (bool offered : {false, true}) {
    SCOPED_TRACE(offered);
    WPJFMConfiguration::sharedConfiguration().setSupportsCloudSync(offered);
    moreItem()->simulateTap();
    advance(1);
    auto sheet = presentedAlert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheetAnchor(), "more");
    Titles expected{"Show Filename Only", "Backup", "Restore", "Cancel"};
    if (offered) expected.insert(expected.begin(), "Enable Sync");
    EXPECT_EQ(actionTitles(sheet), expected);
    tap("Cancel");
  }
  WPJFMConfiguration::sharedConfiguration().setSupportsCloudSync(false);

  moreItem()->simulateTap();
  advance(1);
  tap("Show Filename Only");
  EXPECT_TRUE(WPJFileManagerDefaults().showsFilenameOnly());
  // With filenames shown, alpha.epub sorts before Zebra.epub, an order plain byte comparison would
  // reverse. Search then covers the filename alone.
  EXPECT_EQ(shownTitles(), (Rows{{"alpha.epub"}, {"Zebra.epub"}}));
  EXPECT_EQ(list->keyPathsToSearch(), Titles{"filename"});
  moreItem()->simulateTap();
  advance(1);
  // The first entry now offers the opposite toggle.
  EXPECT_EQ(actionTitles(presentedAlert()).front(), "Show Title and Filename");
  tap("Show Title and Filename");
  // Back to titles: "A Novel" from Zebra.epub comes before "Other Title" from alpha.epub, and
  // search covers both title and filename.
  EXPECT_EQ(shownTitles(), (Rows{{"A Novel"}, {"Other Title"}}));
  EXPECT_EQ(list->keyPathsToSearch(), (Titles{"title", "filename"}));
}

}  // namespace
