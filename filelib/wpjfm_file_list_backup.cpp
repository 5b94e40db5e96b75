// The library screen's side of backup and restore: the More menu's two entries, the callbacks around
// the work (the list's watcher rests meanwhile), the confirmations and results, and the help.
#include "filelib/wpjfm_file_list_controller.h"

#include "filelib/wpjfm_help_controller.h"
#include "filelib/wpjfm_presentation.h"
#include "filelib/wpjfm_resources.h"
#include "platform/base/string_format.h"

namespace {

// An alert action that shows the help over the list.
WPJAlertController::Block showsHelp(std::weak_ptr<WPJFMFileListController> weak) {
  // The action holds the list weakly, so an alert still on screen does not keep a closed list
  // alive.
  return [weak](const auto&, const auto&) {
    if (auto self = weak.lock()) self->showBackupHelp();
  };
}

// Work that failed is said to have failed, with the reason, never to have finished. Answers whether it failed.
bool showsFailure(const std::shared_ptr<WPJFMFileListController>& list, const std::optional<base::Error>& failure,
                  std::string_view title) {
  // With no error nothing is shown and the answer is false, so the caller goes on to its success
  // alert.
  if (!failure) return false;
  WPJAlertController::showAlertWithTitleMessageCancelTitleInViewController(WPJFMLocalizedString(title), failure->localizedDescription(),
                                                                           WPJFMLocalizedString("Dismiss"), list);
  return true;
}

}  // namespace

void WPJFMFileListController::showBackupActions() {
  std::weak_ptr<WPJFMFileListController> weak = sharedAs<WPJFMFileListController>();
  auto alert = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::Alert, WPJFMLocalizedString("Backup"), "");
  // The two backup entries come in this order, whole data first, and each action captures its own
  // includesDocuments flag.
  for (bool includesDocuments : {true, false})
    alert->addActionWithTitleBlock(WPJFMLocalizedString(includesDocuments ? "Backup Whole Data" : "Backup Without Document Files"),
                                   [weak, includesDocuments](const auto&, const auto&) {
                                     if (auto self = weak.lock()) self->backup(includesDocuments);
                                   });
  alert->addActionWithTitleBlock(WPJFMLocalizedString("Help"), showsHelp(weak));
  alert->addCancelActionWithTitleBlock(WPJFMLocalizedString("Cancel"), nullptr);
  alert->showAlertFromViewController(sharedAs<ui::ViewController>());
}

void WPJFMFileListController::backup(bool includesDocuments) {
  std::weak_ptr<WPJFMFileListController> weak = sharedAs<WPJFMFileListController>();
  // The completion shows either the failure with its reason or the finished alert naming the
  // backup file, and the Help entry is offered in both places.
  WPJFMRunBackup(includesDocuments, backupRestoreCallbacks(), [weak](const std::optional<base::Error>& failure) {
    auto self = weak.lock();
    if (!self || showsFailure(self, failure, "Backup Failed")) return;
    auto done = WPJAlertController::initWithStyleTitleMessage(
        ui::AlertControllerStyle::Alert, WPJFMLocalizedString("Backup Finished"),
        base::stringWithFormat(WPJFMLocalizedString("The backup is saved to “%@” in Documents, you can access it with iTunes File Sharing."),
                               {WPJFMBackupFileName()}));
    done->addActionWithTitleBlock(WPJFMLocalizedString("Help"), showsHelp(weak));
    done->addCancelActionWithTitleBlock(WPJFMLocalizedString("Dismiss"), nullptr);
    done->showAlertFromViewController(self);
  });
}

void WPJFMFileListController::restoreFromFirstBackupFile() {
  // The first backup file found in Documents goes to restoreFromBackupFile, which asks for
  // confirmation first. Without such a file, an alert names the expected file instead.
  if (std::optional<std::string> name = WPJFMFirstBackupFileInDocuments()) return restoreFromBackupFile(*name);
  auto alert = WPJAlertController::initWithStyleTitleMessage(
      ui::AlertControllerStyle::Alert, WPJFMLocalizedString("Backup File Not Found"),
      base::stringWithFormat(WPJFMLocalizedString("Make sure you've added the backup file “%@” into Documents."), {WPJFMBackupFileName()}));
  alert->addActionWithTitleBlock(WPJFMLocalizedString("Help"), showsHelp(sharedAs<WPJFMFileListController>()));
  alert->addCancelActionWithTitleBlock(WPJFMLocalizedString("Dismiss"), nullptr);
  alert->showAlertFromViewController(sharedAs<ui::ViewController>());
}

void WPJFMFileListController::showBackupHelp() {
  std::optional<WPJFMHelpPage> page = WPJFMBackupHelpPage();
  // When no help page is available, nothing is shown.
  if (!page) return;
  auto help = WPJFMHelpController::initWithHTMLBaseURL(std::move(page->HTML), std::move(page->baseURL));
  help->setTitle(WPJFMLocalizedString("Backup and Restore"));
  WPJFMPresentInNavigationController(sharedAs<ui::ViewController>(), help, true);
}

WPJFMBackupRestoreCallbacks WPJFMFileListController::backupRestoreCallbacks() {
  std::weak_ptr<WPJFMFileListController> weak = sharedAs<WPJFMFileListController>();
  // On start the reconciler is paused before the outside start block runs. On end it resumes
  // before the end block runs. Both blocks receive isRestore unchanged.
  return {[weak](bool isRestore) {
            auto self = weak.lock();
            if (!self) return;
            self->reconciler_->backupRestoreDidStart();
            if (self->callbacks_.backupRestoreDidStartBlock) self->callbacks_.backupRestoreDidStartBlock(isRestore);
          },
          [weak](bool isRestore) {
            auto self = weak.lock();
            if (!self) return;
            self->reconciler_->backupRestoreDidEnd();
            if (self->callbacks_.backupRestoreDidEndBlcok) self->callbacks_.backupRestoreDidEndBlcok(isRestore);
          }};
}

void WPJFMFileListController::restoreFromBackupFile(const std::string& filename) {
  std::weak_ptr<WPJFMFileListController> weak = sharedAs<WPJFMFileListController>();
  auto confirm = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::Alert,
                                                               WPJFMLocalizedString("Restore Will Replace All Existing Data!!!"), "");
  confirm->addActionWithTitleBlock(WPJFMLocalizedString("Restore"), [weak, filename](const auto&, const auto&) {
    auto self = weak.lock();
    if (!self) return;
    // The list's fetch lets go of the old store's records before the restored store replaces them.
    if (auto frc = self->WPJCoreDataTableViewController::fetchedResultsController()) frc->setDelegate({});
    WPJFMRunRestore(filename, self->backupRestoreCallbacks(), [weak](const std::optional<base::Error>& failure) {
      auto self = weak.lock();
      if (!self) return;
      // mainContextDidChange runs before the failure check, so the list rebuilds on the current
      // main context whether or not the restore failed.
      self->mainContextDidChange();
      if (showsFailure(self, failure, "Restoration Failed")) return;
      auto done = WPJAlertController::initWithStyleTitleMessage(
          ui::AlertControllerStyle::Alert, WPJFMLocalizedString("Restoration Finished"),
          WPJFMLocalizedString("If you restored from the backup without document files, you need to add the document files "
                    "again.\n\nWould you like to delete the backup file?"));
      done->addActionWithTitleBlock(WPJFMLocalizedString("Delete Backup"), [](const auto&, const auto&) { deleteBackupFileBlock()(); });
      done->addCancelActionWithTitleBlock(WPJFMLocalizedString("Dismiss"), nullptr);
      done->showAlertFromViewController(self);
    });
  });
  confirm->addCancelActionWithTitleBlock(WPJFMLocalizedString("Cancel"), nullptr);
  confirm->showAlertFromViewController(sharedAs<ui::ViewController>());
}

std::function<void()> WPJFMFileListController::deleteBackupFileBlock() {
  // The block captures nothing, so it does not depend on the list still existing when it runs.
  return [] { WPJFMDeleteBackupFiles(); };
}
