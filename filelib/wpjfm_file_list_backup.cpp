// The library screen's side of backup and restore: the callbacks around the work (the list's watcher
// rests meanwhile) and the restore with its confirmation and result.
#include "filelib/wpjfm_file_list_controller.h"

#include "filelib/wpjfm_resources.h"

namespace {
std::string localized(std::string_view key) { return WPJFMLocalizedString(key); }
}  // namespace

WPJFMBackupRestoreCallbacks WPJFMFileListController::backupRestoreCallbacks() {
  std::weak_ptr<WPJFMFileListController> weak = sharedAs<WPJFMFileListController>();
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
                                                               localized("Restore Will Replace All Existing Data!!!"), "");
  confirm->addActionWithTitleBlock(localized("Restore"), [weak, filename](const auto&, const auto&) {
    auto self = weak.lock();
    if (!self) return;
    // The list's fetch lets go of the old store's records before the restored store replaces them.
    if (auto frc = self->WPJCoreDataTableViewController::fetchedResultsController()) frc->setDelegate({});
    WPJFMRunRestore(filename, self->backupRestoreCallbacks(), [weak](const std::optional<base::Error>& failure) {
      auto self = weak.lock();
      if (!self) return;
      self->reloadFRC();
      if (failure) {
        WPJAlertController::showAlertWithTitleMessageCancelTitleInViewController(
            localized("Restoration Failed"), failure->localizedDescription(), localized("Dismiss"), self);
        return;
      }
      auto done = WPJAlertController::initWithStyleTitleMessage(
          ui::AlertControllerStyle::Alert, localized("Restoration Finished"),
          localized("If you restored from the backup without document files, you need to add the document files "
                    "again.\n\nWould you like to delete the backup file?"));
      done->addActionWithTitleBlock(localized("Delete Backup"), [](const auto&, const auto&) { deleteBackupFileBlock()(); });
      done->addCancelActionWithTitleBlock(localized("Dismiss"), nullptr);
      done->showAlertFromViewController(self);
    });
  });
  confirm->addCancelActionWithTitleBlock(localized("Cancel"), nullptr);
  confirm->showAlertFromViewController(sharedAs<ui::ViewController>());
}

std::function<void()> WPJFMFileListController::deleteBackupFileBlock() {
  return [] { WPJFMDeleteBackupFiles(); };
}
