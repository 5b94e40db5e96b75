#pragma once
// The library screen: the document records of one entity in alphabetical sections (by title, or by
// file name when only file names are shown), filtered by the selected collection or showing all or
// only uncollected documents, with search over the rows and an editing mode with counters. It keeps
// the records in step with Documents (through its reconciler), hands documents to the application
// through its callbacks, reopens the last read one and offers a restore when it finds a backup.
//
// One class, one source file per concern: this screen (wpjfm_file_list_controller.cpp), its actions
// and menus (wpjfm_file_list_actions.cpp), its sync toolbar and switch (wpjfm_file_list_sync.cpp) and
// its backup and restore (wpjfm_file_list_backup.cpp). Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filelib/backup_restore_runner.h"
#include "filelib/wpjfm_documents_reconciler.h"
#include "filelib/wpjfm_file.h"
#include "platform/base/scoped_observations.h"
#include "platform/ui/document_picker_view_controller.h"
#include "platform/ui/edit_menu_interaction.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/segmented_control.h"
#include "toolkit/table/wpj_core_data_table_view_controller.h"
#include "toolkit/ui/wpj_alert_controller.h"

class WPJFMCollection;

class WPJFMFileListController : public WPJCoreDataTableViewController,
                                public WPJFMDocumentsReconcilerDelegate,
                                public ui::EditMenuInteractionDelegate,
                                public ui::DocumentPickerDelegate {
 public:
  using InfoProvider = WPJFMDocumentsReconciler::InfoProvider;
  // (list, index path or none, record): a document was chosen or is reopened.
  using DidSelectFileHandler = std::function<void(const std::shared_ptr<WPJFMFileListController>&,
                                                  const std::optional<base::IndexPath>&, const std::shared_ptr<WPJFMFile>&)>;
  // The selected record left the list by a delete.
  using DidDeleteSelectedFile = std::function<void(const std::shared_ptr<WPJFMFile>&)>;

  static constexpr const char* kCellIdentifier = "FTCELL";
  // The configuration of a row's edit menu.
  static constexpr const char* kFileEditingMenuIdentifier = "kWPJFMMuneIDFileEditing";
  // What the add menu's document picker offers.
  static const std::vector<std::string>& documentPickerContentTypes();
  static constexpr double kEstimatedRowHeight = 52;

  // Lists (and creates) records of `entityName`; starts watching Documents at once.
  static std::shared_ptr<WPJFMFileListController> initWithEntityName(std::string entityName);
  explicit WPJFMFileListController(std::string entityName);
  ~WPJFMFileListController() override;
  std::string className() const override { return "WPJFMFileListController"; }

  const std::string& entityName() const { return entityName_; }
  const std::shared_ptr<WPJFMCollection>& collection() const { return collection_; }
  // Without a collection: 0 all documents, 1 uncollected documents.
  std::int64_t nonCollectionType() const { return nonCollectionType_; }
  // Shows another collection (none: by the type); with the view loaded, ends a search, retitles
  // and fetches again.
  void setCollectionNonCollectionType(std::shared_ptr<WPJFMCollection> collection, std::int64_t type);

  // The application's callbacks, set right after creating the list.
  const InfoProvider& infoProvider() const { return reconciler_->infoProvider(); }
  void setInfoProvider(InfoProvider provider) { reconciler_->setInfoProvider(std::move(provider)); }
  const DidSelectFileHandler& didSelectFileHandler() const { return didSelectFileHandler_; }
  void setDidSelectFileHandler(DidSelectFileHandler handler) { didSelectFileHandler_ = std::move(handler); }
  const DidDeleteSelectedFile& didDeleteSelectedFile() const { return didDeleteSelectedFile_; }
  void setDidDeleteSelectedFile(DidDeleteSelectedFile handler) { didDeleteSelectedFile_ = std::move(handler); }
  const WPJFMBackupRestoreBlock& backupRestoreDidStartBlock() const { return callbacks_.backupRestoreDidStartBlock; }
  void setBackupRestoreDidStartBlock(WPJFMBackupRestoreBlock block) { callbacks_.backupRestoreDidStartBlock = std::move(block); }
  const WPJFMBackupRestoreBlock& backupRestoreDidEndBlcok() const { return callbacks_.backupRestoreDidEndBlcok; }
  void setBackupRestoreDidEndBlcok(WPJFMBackupRestoreBlock block) { callbacks_.backupRestoreDidEndBlcok = std::move(block); }
  const std::optional<std::string>& appID() const { return appID_; }
  void setAppID(std::optional<std::string> appID) { appID_ = std::move(appID); }

  // The record last handed to the selection handler; cleared when it leaves the list by a delete.
  const std::shared_ptr<WPJFMFile>& selectedFile() const { return selectedFile_; }
  const std::optional<base::IndexPath>& accessoryButtonTappedIndexPath() const { return accessoryButtonTappedIndexPath_; }
  const std::shared_ptr<WPJAlertController>& actionSheet() const { return actionSheet_; }
  // Rows show the record image; off, and nothing turns it on.
  bool showsCellImageView() const { return false; }

  // --- the library and Documents
  std::shared_ptr<WPJFMFile> addFileWithURLToCollectionSavesContext(const base::URL& fileURL,
                                                                     const std::shared_ptr<WPJFMCollection>& collection,
                                                                     bool savesContext);
  void removeFileWithURL(const base::URL& fileURL);
  bool updateFilesFromAppDocumentDirectory();
  const std::shared_ptr<WPJFMDocumentsReconciler>& reconciler() const { return reconciler_; }

  // Opens the record (none: the one named by "lastReadFilename") through the selection handler on
  // the next turn, when its file is there; otherwise forgets "lastReadFilename".
  void openLastReadFile(std::shared_ptr<WPJFMFile> file);
  // Builds the list's fetch again, performs it and reloads the table.
  void reloadFRC();
  // After the data center replaced its main context (a restore, also one that failed): the selected
  // record and the shown collection are found again in the new context, or let go (the list then
  // shows by its type), the user-selected collection is stored again, and the list fetches anew.
  void mainContextDidChange();
  // The records of the selected rows, in the order the table reports them.
  std::vector<std::shared_ptr<WPJFMFile>> filesToEdit();
  std::vector<std::shared_ptr<ui::BarButtonItem>> rightBarButtonItems();
  void updateNavigationItemTitleView();

  // Every collection by order, followed as it changes.
  const std::shared_ptr<store::FetchedResultsController>& collectionsFetchedResultsController() const {
    return collectionsController_;
  }
  // The control in the title that opens the collection screen.
  const std::shared_ptr<ui::SegmentedControl>& titleControl() const { return titleControl_; }
  // The editing toolbar's buttons (their titles carry the counters).
  const std::shared_ptr<ui::BarButtonItem>& deleteItem() const { return deleteItem_; }
  const std::shared_ptr<ui::BarButtonItem>& moveItem() const { return moveItem_; }
  const std::shared_ptr<ui::BarButtonItem>& shareItem() const { return shareItem_; }
  const std::vector<std::shared_ptr<ui::BarButtonItem>>& editingToolbarItems() const { return editingToolbarItems_; }
  const std::shared_ptr<ui::EditMenuInteraction>& editMenuInteraction() const { return editMenuInteraction_; }

  // --- actions and menus
  // The add menu (document picker, upload from a browser, the Documents folder, refresh) and the More
  // menu (sync switch, file-name display, backup, restore), as action sheets from the bar item.
  void addFile(const std::shared_ptr<ui::ModelObject>& sender);
  void moreActions(const std::shared_ptr<ui::ModelObject>& sender);
  void presentCollections(const std::shared_ptr<ui::ModelObject>& sender);
  // A row's accessory button (the sender): its row's edit menu.
  void didTapAccessoryButton(const std::shared_ptr<ui::ModelObject>& sender);
  // The row edit menu's actions, on the record of the row whose menu was opened.
  void menuItem_renameFile(const std::shared_ptr<ui::ModelObject>& sender = nullptr);
  void menuItem_organizeFile(const std::shared_ptr<ui::ModelObject>& sender = nullptr);
  void menuItem_deleteFile(const std::shared_ptr<ui::ModelObject>& sender = nullptr);
  void menuItem_shareFile(const std::shared_ptr<ui::ModelObject>& sender = nullptr);
  // The editing toolbar's Delete: the selected rows' records, after a confirmation from the item.
  void deleteFilesWithSender(const std::shared_ptr<ui::ModelObject>& sender);
  // Deletes the records with their files (asking first, from the anchor: a bar item or a button),
  // then leaves editing. The open document is let go before its file goes.
  void deleteFiles(const std::vector<std::shared_ptr<WPJFMFile>>& files, const std::shared_ptr<ui::ModelObject>& sender,
                   bool showsConfirm);
  // The selected rows' records (a sender) or the given records go to the collection screen in move mode.
  void organizeFilesWithSenderOrFiles(const std::shared_ptr<ui::ModelObject>& sender,
                                      std::optional<std::vector<std::shared_ptr<WPJFMFile>>> files = std::nullopt);
  // Shares the given record's file, or without one the selected rows' files, anchored at the sender.
  void shareFilesWithSenderOrFiles(const std::shared_ptr<ui::ModelObject>& sender,
                                   std::shared_ptr<WPJFMFile> file = nullptr);
  // Shows file names instead of titles, or titles again: sections, order and search follow.
  void toggleShowsFilenameOnly();
  // A picked document: a supported one is placed in Documents and recorded; a name already there is
  // reported and nothing is replaced.
  void documentPickerDidPickDocumentAtURL(ui::DocumentPickerViewController& picker, const base::URL& url) override;
  std::shared_ptr<ui::Menu> editMenuInteractionMenuForConfiguration(
      ui::EditMenuInteraction&, const ui::EditMenuConfiguration&,
      const std::vector<std::shared_ptr<ui::MenuElement>>& suggestedActions) override;
  std::optional<ui::Rect> editMenuInteractionTargetRectForConfiguration(ui::EditMenuInteraction&,
                                                                       const ui::EditMenuConfiguration&) override;

  // --- sync
  // Builds the sync toolbar while sync is offered and switched on, else takes it away.
  void setupSyncToolbar();
  // "Sync Now": one pass.
  void syncNow(const std::shared_ptr<ui::ModelObject>& sender = nullptr);
  // The More menu's sync switch: its title ("Disable iCloud Sync" while switched on, else "Enable iCloud
  // Sync", as the string table words them), none when sync is not offered; and its action, which flips
  // the switch, rebuilds the toolbar and sets sync up (with a first pass) or takes it down.
  std::optional<std::string> cloudSyncSwitchTitle() const;
  void switchCloudSync();
  // The toolbar's parts, none while sync is off; syncItems are shown outside editing.
  const std::shared_ptr<ui::BarButtonItem>& syncNowButtonItem() const { return syncNowButtonItem_; }
  const std::shared_ptr<ui::Label>& syncInfoLabel() const { return syncInfoLabel_; }
  const std::shared_ptr<ui::ImageView>& syncIndicatorImageView() const { return syncIndicatorImageView_; }
  const std::vector<std::shared_ptr<ui::BarButtonItem>>& syncItems() const { return syncItems_; }

  // --- backup and restore
  // The More menu's "Backup": asks what to back up (whole Documents or the store alone, or the help),
  // backs it up and says how it went.
  void showBackupActions();
  // The More menu's "Restore": restores from the first configured backup file in Documents, or says
  // that there is none.
  void restoreFromFirstBackupFile();
  // Presents the help on backup and restore over the list.
  void showBackupHelp();
  // The application's callbacks with the list's own part around them: the watcher rests meanwhile.
  WPJFMBackupRestoreCallbacks backupRestoreCallbacks();
  // Asks, restores from Documents/<name>, then fetches again and says how it went.
  void restoreFromBackupFile(const std::string& filename);
  // Removes every configured backup file of Documents.
  static std::function<void()> deleteBackupFileBlock();

  // --- the screen
  std::shared_ptr<store::FetchedResultsController> fetchedResultsController() override;
  std::shared_ptr<ui::ViewController> emptyPlaceholderViewController() override;
  void didAddEmptyPlaceholderViewController() override;
  void didRemoveEmptyPlaceholderViewController() override;
  void loadView() override;
  void viewWillAppear(bool animated) override;
  void setEditing(bool editing, bool animated) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const base::IndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView&, const base::IndexPath&) override;

  void controllerWillChangeContent(store::FetchedResultsController&) override;
  void controllerDidChangeSection(store::FetchedResultsController&, const store::FetchedResultsSectionInfo& section,
                                  std::size_t sectionIndex, store::FetchedResultsChangeType type) override;
  void controllerDidChangeObject(store::FetchedResultsController&, const store::ManagedObjectPtr& object,
                                 std::optional<base::IndexPath> indexPath, store::FetchedResultsChangeType type,
                                 std::optional<base::IndexPath> newIndexPath) override;
  void controllerDidChangeContent(store::FetchedResultsController&) override;

  void reconcilerDidFindBackupFile(const std::string& filename) override;
  void reconcilerDidReceiveUploadOfExistingDocument(const std::shared_ptr<WPJFMFile>& file) override;

 private:
  void setUp();
  // Selects the row of `selectedFile` (the open book), or none; not while editing, whose selection is
  // the user's. The table drops its selection whenever it reloads it, so this follows every change
  // of the rows.
  void markSelectedFile();
  // The record's row among the rows shown (the search results while they are shown); none when it
  // has none.
  std::optional<base::IndexPath> indexPathOfFile(const std::shared_ptr<WPJFMFile>& file);
  // The fetch of every collection, on the current main context.
  void fetchCollections();
  void backfillSectionNames();
  void observeNotifications();
  void updateEditingCounters();
  void offerRestoreFromBackupFound();
  void syncActivityDidChange(bool began, const base::Notification& notification);
  void showSyncItems();
  void backup(bool includesDocuments);
  // The record of the row whose edit menu was opened, and that row's accessory button.
  std::shared_ptr<WPJFMFile> accessoryButtonTappedFile();
  std::shared_ptr<ui::View> accessoryButtonTappedButton();
  // Renames the record's file; false (after telling the user, from the editor) when the name is unusable or taken.
  bool renameFile(const std::shared_ptr<WPJFMFile>& file, const std::string& title, const std::string& filename,
                  const std::shared_ptr<ui::ViewController>& editor);
  // "Document Exists": a document of that name is already in the library (`where`: its collection).
  void showDocumentExists(const std::string& filename, const std::string& where);
  // Replaces the sheet shown by the menus.
  void showActionSheet(const std::shared_ptr<WPJAlertController>& sheet, const std::shared_ptr<ui::ModelObject>& anchor);
  bool isCollectionsController(const store::FetchedResultsController& controller) const {
    return &controller == collectionsController_.get();
  }
  std::shared_ptr<ui::SearchBar> searchBar() const;

  const std::string entityName_;
  std::shared_ptr<WPJFMCollection> collection_;
  std::int64_t nonCollectionType_ = 0;
  DidSelectFileHandler didSelectFileHandler_;
  DidDeleteSelectedFile didDeleteSelectedFile_;
  WPJFMBackupRestoreCallbacks callbacks_;
  std::optional<std::string> appID_;
  std::shared_ptr<WPJFMFile> selectedFile_;
  std::optional<base::IndexPath> accessoryButtonTappedIndexPath_;
  std::shared_ptr<WPJAlertController> actionSheet_;

  std::shared_ptr<WPJFMDocumentsReconciler> reconciler_;
  std::shared_ptr<store::FetchedResultsController> collectionsController_;
  std::shared_ptr<ui::SegmentedControl> titleControl_;
  std::shared_ptr<ui::BarButtonItem> deleteItem_, moveItem_, shareItem_;
  std::vector<std::shared_ptr<ui::BarButtonItem>> editingToolbarItems_, syncItems_;
  std::shared_ptr<ui::BarButtonItem> syncNowButtonItem_, syncInfoButtonItem_, syncIndicatorButtonItem_;
  std::shared_ptr<ui::Label> syncInfoLabel_;
  std::shared_ptr<ui::ImageView> syncIndicatorImageView_;
  std::shared_ptr<ui::EditMenuInteraction> editMenuInteraction_;
  ui::Observation rowsObservation_;
  base::ScopedObservations observers_;  // last: leaves the notification centre first
};
