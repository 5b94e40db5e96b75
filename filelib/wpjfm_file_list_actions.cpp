// The library screen's actions and menus: a row's edit menu (rename, move to a collection, delete,
// share), the same actions on the rows selected in editing mode, the add menu, the More menu, the
// collection screen from the title, and the document picker's answer.
#include <algorithm>
#include <filesystem>

#include "filelib/file_manager_defaults.h"
#include "filelib/wpjfm_add_from_browser.h"
#include "filelib/wpjfm_collection.h"
#include "filelib/wpjfm_collection_list_controller.h"
#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_data_center.h"
#include "filelib/wpjfm_editor_controller.h"
#include "filelib/wpjfm_file_list_controller.h"
#include "filelib/wpjfm_presentation.h"
#include "filelib/wpjfm_resources.h"
#include "platform/base/string_format.h"
#include "platform/dispatch/queue.h"
#include "platform/ui/application.h"
#include "platform/ui/table_view_cell.h"
#include "toolkit/foundation/folder_extensions.h"
#include "toolkit/foundation/safe_path.h"
#include "toolkit/ui/wpj_share.h"

namespace {

// Both callers come through here: presentCollections passes an empty vector, and the organize
// actions pass the files that were chosen. The list is handed to the screen so the screen can
// report back to it, and the screen is shown in a navigation controller with its toolbar visible.
void presentCollectionScreen(const std::shared_ptr<WPJFMFileListController>& list,
                             std::vector<std::shared_ptr<WPJFMFile>> filesToMove) {
  auto screen = WPJFMCollectionListController::init();
  screen->setFilesToMove(std::move(filesToMove));
  screen->setFileListController(list);
  auto navigation = WPJFMPresentInNavigationController(list, screen, true);
  navigation->setToolbarHidden(false);
}

// A file name the user typed that stays one plain entry of Documents.
bool isUsableFilename(const std::string& name) {
  // The name must pass the shared safe-path check, must not start with a dot, and must contain no
  // ".." anywhere. For example, "a..b.epub" is refused even though it is a single path component.
  return wpj_isSafePathComponent(name) && name.front() != '.' && name.find("..") == std::string::npos;
}

void showAlert(const std::string& title, const std::string& message, const std::string& cancel,
               const std::shared_ptr<ui::ViewController>& from) {
  // Only the title and the cancel label are localized here, so callers localize the message
  // themselves.
  WPJAlertController::showAlertWithTitleMessageCancelTitleInViewController(WPJFMLocalizedString(title), message, WPJFMLocalizedString(cancel), from);
}

// A picked copy that stays out of the library does not wait in the incoming folder.
void discardPickedCopy(const base::URL& url) {
  // Each picked copy sits in a folder of its own. That folder is removed only when its parent is
  // the incoming folder: incoming/X/book.epub removes incoming/X. If the comparison fails,
  // equivalent answers false and nothing is removed.
  const std::filesystem::path folder = std::filesystem::path(url.path()).parent_path();
  std::error_code ec;
  if (std::filesystem::equivalent(folder.parent_path(), WPJFMDataCenter::incomingFolderURL().path(), ec))
    std::filesystem::remove_all(folder, ec);
}

}  // namespace

const std::vector<std::string>& WPJFMFileListController::documentPickerContentTypes() {
  // The picker offers only files of these two content types. The static vector is built once, so
  // the returned reference stays valid.
  static const std::vector<std::string> types{"com.microsoft.chm-archive", "org.idpf.epub-container"};
  return types;
}

// --- the sheets

void WPJFMFileListController::showActionSheet(const std::shared_ptr<WPJAlertController>& sheet,
                                              const std::shared_ptr<ui::ModelObject>& anchor) {
  // The sheet holds the controller only weakly, so a delayed show does not keep a closed list
  // alive.
  std::weak_ptr<WPJFMFileListController> weak = sharedAs<WPJFMFileListController>();
  auto show = [weak, sheet, anchor] {
    auto self = weak.lock();
    if (!self) return;
    // The anchor decides where the sheet appears: at a bar button item, at a view's frame in its
    // superview's coordinates, or plainly over the controller when neither applies.
    if (auto item = std::dynamic_pointer_cast<ui::BarButtonItem>(anchor)) {
      sheet->showWithBarButtonItemFromViewController(item, self);
    } else if (auto view = std::dynamic_pointer_cast<ui::View>(anchor); view && view->superview()) {
      sheet->showWithSourceViewSourceRectFromViewController(view->superview(), view->frame(), self);
    } else {
      sheet->showAlertFromViewController(self);
    }
  };
  // The new sheet becomes actionSheet_ right away. If the previous sheet is still on screen, it is
  // dismissed first and the new one appears in the dismissal's completion, so two sheets never
  // overlap.
  auto previous = std::exchange(actionSheet_, sheet);
  if (previous && previous->alertController()->presentingViewController()) previous->alertController()->dismiss(true, show);
  else show();
}

// --- the collection screen

void WPJFMFileListController::presentCollections(const std::shared_ptr<ui::ModelObject>&) {
  presentCollectionScreen(sharedAs<WPJFMFileListController>(), {});
}

void WPJFMFileListController::organizeFilesWithSenderOrFiles(const std::shared_ptr<ui::ModelObject>&,
                                                             std::optional<std::vector<std::shared_ptr<WPJFMFile>>> files) {
  // Files passed explicitly take precedence; otherwise the rows selected in editing mode are
  // moved.
  presentCollectionScreen(sharedAs<WPJFMFileListController>(), files ? std::move(*files) : filesToEdit());
}

// --- a row's edit menu

void WPJFMFileListController::didTapAccessoryButton(const std::shared_ptr<ui::ModelObject>& sender) {
  auto button = std::dynamic_pointer_cast<ui::View>(sender);
  if (!button || !isViewLoaded() || !editMenuInteraction_) return;
  auto table = tableView();
  std::shared_ptr<ui::TableViewCell> cell;
  // The code walks up through the button's superviews to the enclosing cell to find its row. A
  // button outside any cell, or a cell the table does not place, does nothing.
  for (auto view = button->superview(); view && !cell; view = view->superview())
    cell = std::dynamic_pointer_cast<ui::TableViewCell>(view);
  std::optional<base::IndexPath> indexPath = cell ? table->indexPathForCell(*cell) : std::nullopt;
  if (!indexPath) return;
  // The menu actions receive nullptr as their sender, so they find the file and its button again
  // through this stored index path.
  accessoryButtonTappedIndexPath_ = indexPath;
  // The menu's source point is the button's origin, converted into the table's coordinates.
  const ui::Point source = button->superview()->convertPointToView(button->frame().origin, table.get());
  editMenuInteraction_->presentEditMenuWithConfiguration(
      ui::EditMenuConfiguration::configurationWithIdentifierSourcePoint(kFileEditingMenuIdentifier, source));
}

std::shared_ptr<ui::Menu> WPJFMFileListController::editMenuInteractionMenuForConfiguration(
    ui::EditMenuInteraction&, const ui::EditMenuConfiguration& configuration,
    const std::vector<std::shared_ptr<ui::MenuElement>>&) {
  // Edit menus with any other identifier get no menu from this controller.
  if (configuration.identifier != kFileEditingMenuIdentifier) return nullptr;
  std::weak_ptr<WPJFMFileListController> weak = sharedAs<WPJFMFileListController>();
  // Each entry has only an image, and its action calls the member with nullptr. The member finds
  // its target row through accessoryButtonTappedIndexPath_.
  auto item = [&weak](const char* image, void (WPJFMFileListController::*action)(const std::shared_ptr<ui::ModelObject>&)) {
    return ui::Action::actionWithTitle("", image, "", [weak, action](const auto&) {
      if (auto self = weak.lock()) ((*self).*action)(nullptr);
    });
  };
  return ui::Menu::menuWithTitle("", "", "", ui::MenuOptionsDisplayInline,
                                 {item("pencil.line", &WPJFMFileListController::menuItem_renameFile),
                                  item("folder", &WPJFMFileListController::menuItem_organizeFile),
                                  item("trash", &WPJFMFileListController::menuItem_deleteFile),
                                  item("square.and.arrow.up", &WPJFMFileListController::menuItem_shareFile)});
}

std::optional<ui::Rect> WPJFMFileListController::editMenuInteractionTargetRectForConfiguration(
    ui::EditMenuInteraction&, const ui::EditMenuConfiguration& configuration) {
  // An empty rect comes back when the stored row has no button at present, for example when the
  // table has no cell for it.
  auto button = configuration.identifier == kFileEditingMenuIdentifier ? accessoryButtonTappedButton() : nullptr;
  if (!button || !button->superview()) return ui::Rect{};
  return button->superview()->convertRectToView(button->frame(), tableView().get());
}

std::shared_ptr<WPJFMFile> WPJFMFileListController::accessoryButtonTappedFile() {
  if (!accessoryButtonTappedIndexPath_) return nullptr;
  // The answer is none when no row was tapped or when the row's item is not a file record.
  return std::dynamic_pointer_cast<WPJFMFile>(rowItemAtIndexPath(*accessoryButtonTappedIndexPath_));
}

std::shared_ptr<ui::View> WPJFMFileListController::accessoryButtonTappedButton() {
  if (!accessoryButtonTappedIndexPath_ || !isViewLoaded()) return nullptr;
  auto cell = tableView()->cellForRowAtIndexPath(*accessoryButtonTappedIndexPath_);
  return cell ? cell->accessoryView() : nullptr;
}

void WPJFMFileListController::menuItem_renameFile(const std::shared_ptr<ui::ModelObject>&) {
  auto file = accessoryButtonTappedFile();
  if (!file) return;
  auto editor = WPJFMEditorController::initWithTitleToEditFilenameToEdit(file->title(), file->filename());
  editor->setTitle(WPJFMLocalizedString("Rename Document"));
  std::weak_ptr<WPJFMFileListController> weakSelf = sharedAs<WPJFMFileListController>();
  std::weak_ptr<WPJFMEditorController> weakEditor = editor;
  // The handler tells the editor whether it may close. It answers true once the list is gone;
  // otherwise it passes on renameFile's answer, so a refused name keeps the editor open. When no
  // filename is given, the current name is kept.
  editor->setShouldFinishHanlder([weakSelf, weakEditor, file](const std::string& title, const std::optional<std::string>& filename) {
    auto self = weakSelf.lock();
    if (!self) return true;
    return self->renameFile(file, title, filename.value_or(file->filename().value_or("")), weakEditor.lock());
  });
  WPJFMPresentInNavigationController(sharedAs<ui::ViewController>(), editor, true);
}

bool WPJFMFileListController::renameFile(const std::shared_ptr<WPJFMFile>& file, const std::string& title,
                                         const std::string& filename, const std::shared_ptr<ui::ViewController>& editor) {
  // Alerts appear over the editor while it still exists, and over the list otherwise.
  const std::shared_ptr<ui::ViewController> from = editor ? editor : sharedAs<ui::ViewController>();
  const std::string current = file->filename().value_or("");
  // A change of title alone skips every name check and every move on disk.
  if (filename != current) {
    // A name that would leave Documents, hide the file or stand for another document is refused: the
    // record would otherwise name a file it does not own.
    if (!isUsableFilename(filename)) {
      showAlert("Cannot Rename", base::stringWithFormat(WPJFMLocalizedString("“%@” can't be used as a file name."), {filename}),
                "Dismiss", from);
      return false;
    }
    const base::URL destination = wpj_appDocumentURL().URLByAppendingPathComponent(filename);
    std::error_code ec;
    // symlink_status makes any entry count as taken, even a dangling link. A record holding the
    // name also counts as taken, even when its file is missing.
    if (std::filesystem::exists(std::filesystem::symlink_status(destination.path(), ec)) ||
        WPJFMFile::fileExistsWithFilename(filename)) {
      showAlert("Cannot Rename", base::stringWithFormat(WPJFMLocalizedString("“%@” is already taken."), {filename}), "Dismiss", from);
      return false;
    }
    // The file is moved only when it exists, so a record whose file is absent is renamed in the
    // record alone. A failed move returns before the record changes.
    if (std::optional<base::URL> source = file->fileURL(); source && !file->isAbsent() &&
                                                          !reconciler_->moveFile(*source, destination)) {
      showAlert("Cannot Rename", WPJFMLocalizedString("The file could not be renamed."), "Dismiss", from);
      return false;
    }
    // The book reopened at the next start is the renamed one.
    WPJFileManagerDefaults defaults;
    if (defaults.lastReadFilename() == current) defaults.setLastReadFilename(filename);
  }
  // The record is updated only after every check and the move have succeeded. A save is scheduled
  // only when the record belongs to a context.
  file->setTitle(title);
  file->setFilename(filename);
  if (auto context = file->managedObjectContext()) WPJFMScheduleSave(context);
  return true;
}

void WPJFMFileListController::menuItem_organizeFile(const std::shared_ptr<ui::ModelObject>&) {
  if (auto file = accessoryButtonTappedFile()) organizeFilesWithSenderOrFiles(nullptr, std::vector{file});
}

void WPJFMFileListController::menuItem_deleteFile(const std::shared_ptr<ui::ModelObject>&) {
  // The deletion confirmation is anchored at the tapped row's button.
  if (auto file = accessoryButtonTappedFile()) deleteFiles({file}, accessoryButtonTappedButton(), true);
}

void WPJFMFileListController::menuItem_shareFile(const std::shared_ptr<ui::ModelObject>&) {
  if (auto file = accessoryButtonTappedFile()) shareFilesWithSenderOrFiles(accessoryButtonTappedButton(), file);
}

// --- deleting and sharing

void WPJFMFileListController::deleteFilesWithSender(const std::shared_ptr<ui::ModelObject>& sender) {
  // This deletes the rows selected in editing mode, always after a confirmation.
  deleteFiles(filesToEdit(), sender, true);
}

void WPJFMFileListController::deleteFiles(const std::vector<std::shared_ptr<WPJFMFile>>& files,
                                          const std::shared_ptr<ui::ModelObject>& sender, bool showsConfirm) {
  // An empty list shows no sheet and deletes nothing.
  if (files.empty()) return;
  std::weak_ptr<WPJFMFileListController> weak = sharedAs<WPJFMFileListController>();
  auto deletion = [weak, files] {
    auto self = weak.lock();
    if (!self) return;
    // The open document lets go of its file first: its screen is emptied (and stops writing into the
    // book's folders) before the file and what belongs to it are removed.
    const auto& open = self->selectedFile_;
    // The open document is matched by objectID, because the list's record and the open record may
    // be different objects for the same row.
    if (open && std::any_of(files.begin(), files.end(), [&](const auto& f) { return f->objectID() == open->objectID(); })) {
      auto file = std::exchange(self->selectedFile_, nullptr);
      if (self->didDeleteSelectedFile_) self->didDeleteSelectedFile_(file);
    }
    self->reconciler_->deleteFiles(files);
    // Once the files are gone, the list leaves editing mode.
    self->setEditing(false, true);
  };
  if (!showsConfirm) {
    deletion();
    return;
  }
  // With one file the sheet's title is that file's title, or empty when it has none. With three
  // files it reads as the formatted count, e.g. "Delete 3 files".
  const std::string title =
      files.size() == 1 ? files.front()->title().value_or("")
                        : base::stringWithFormat(WPJFMLocalizedString("Delete %zd files"), {static_cast<std::int64_t>(files.size())});
  auto sheet = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::ActionSheet, title, "");
  sheet->addDestructiveActionWithTitleBlock(WPJFMLocalizedString("Delete"), [deletion](const auto&, const auto&) { deletion(); });
  sheet->addCancelActionWithTitleBlock(WPJFMLocalizedString("Cancel"), nullptr);
  showActionSheet(sheet, sender);
}

void WPJFMFileListController::shareFilesWithSenderOrFiles(const std::shared_ptr<ui::ModelObject>& sender,
                                                          std::shared_ptr<WPJFMFile> file) {
  std::vector<ui::ActivityItem> items;
  // Files with no file URL, because their name is not a safe path component, are left out of the
  // shared items.
  for (const auto& f : file ? std::vector{file} : filesToEdit())
    if (std::optional<base::URL> url = f->fileURL()) items.emplace_back(*url);
  wpj_presentShareSheet(sharedAs<ui::ViewController>(), std::move(items), sender);
}

// --- the add menu

void WPJFMFileListController::addFile(const std::shared_ptr<ui::ModelObject>& sender) {
  std::weak_ptr<WPJFMFileListController> weak = sharedAs<WPJFMFileListController>();
  auto sheet = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::ActionSheet,
                                                             WPJFMLocalizedString("Add documents from"), "");
  // Each entry holds the controller weakly, and its effect runs only while the controller still
  // exists.
  auto entry = [&](const char* title, std::function<void(WPJFMFileListController&)> effect) {
    sheet->addActionWithTitleBlock(WPJFMLocalizedString(title), [weak, effect](const auto&, const auto&) {
      if (auto self = weak.lock()) effect(*self);
    });
  };
  // The desktop's file chooser, limited to books; it hands over copies, each told on its own.
  entry("iCloud Drive", [](WPJFMFileListController& self) {
    auto picker = ui::DocumentPickerViewController::initForOpeningContentTypes(documentPickerContentTypes(), true);
    picker->setAllowsMultipleSelection(true);
    // The list acts as the picker's delegate, so each picked copy arrives at
    // documentPickerDidPickDocumentAtURL.
    picker->setDelegate(self.sharedAs<WPJFMFileListController>());
    self.present(picker, true);
  });
  entry("Desktop Web Browser",
        [](WPJFMFileListController& self) { startServerAndPresentAddFileController(self.sharedAs<ui::ViewController>()); });
  // Books copied into Documents with the file manager arrive by themselves: both entries open it there.
  for (const char* title : {"iTunes File Sharing", "macOS Finder"}) {
    // Both entries open the Documents folder through the application; nothing is imported here.
    entry(title, [](WPJFMFileListController&) { ui::Application::sharedApplication()->openURL(wpj_appDocumentURL()); });
  }
  entry("Refresh File List", [](WPJFMFileListController& self) {
    // The table is reloaded only when the update from Documents reports that something changed.
    if (self.updateFilesFromAppDocumentDirectory()) self.tableView()->reloadData();
  });
  sheet->addCancelActionWithTitleBlock(WPJFMLocalizedString("Cancel"), nullptr);
  showActionSheet(sheet, sender);
}

void WPJFMFileListController::documentPickerDidPickDocumentAtURL(ui::DocumentPickerViewController&, const base::URL& url) {
  std::weak_ptr<WPJFMFileListController> weak = sharedAs<WPJFMFileListController>();
  // For an unsupported extension the picked copy is dropped. The alert is queued on the main queue
  // and shown only if the list still exists at that point.
  if (!WPJFMConfiguration::sharedConfiguration().isSupportedFileFormat(url.pathExtension())) {
    discardPickedCopy(url);
    dispatch::Queue::main().async([weak] {
      if (auto self = weak.lock())
        showAlert("File Not Supported", WPJFMLocalizedString("Tomelet only supports CHM and EPUB files."), "OK", self);
    });
    return;
  }
  // A name Documents holds already keeps its file and its record: the user hears of it.
  const std::string name = url.lastPathComponent();
  std::error_code ec;
  // The check is on the Documents entry with the picked name and counts dangling links too. The
  // message names the existing record's collection, or "All Documents" when there is no record or
  // the record has no collection.
  if (std::filesystem::exists(std::filesystem::symlink_status(wpj_appDocumentURL().URLByAppendingPathComponent(name).path(), ec))) {
    discardPickedCopy(url);
    auto existing = WPJFMFile::fileByFilename(name);
    auto collection = existing ? existing->collection() : nullptr;
    showDocumentExists(name, collection ? collection->name().value_or("") : WPJFMLocalizedString("All Documents"));
    return;
  }
  // A record is added, with no collection and with the context saved, only when the file was
  // placed in Documents and a URL came back.
  if (std::optional<base::URL> placed = WPJFMDataCenter::addFileFromOutsideApp(url))
    addFileWithURLToCollectionSavesContext(*placed, nullptr, true);
}

// --- the More menu

void WPJFMFileListController::moreActions(const std::shared_ptr<ui::ModelObject>& sender) {
  std::weak_ptr<WPJFMFileListController> weak = sharedAs<WPJFMFileListController>();
  auto sheet = WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle::ActionSheet, "", "");
  auto entry = [&](const std::string& title, void (WPJFMFileListController::*effect)()) {
    sheet->addActionWithTitleBlock(title, [weak, effect](const auto&, const auto&) {
      if (auto self = weak.lock()) ((*self).*effect)();
    });
  };
  // The cloud sync entry appears only when a switch title is available.
  if (std::optional<std::string> sync = cloudSyncSwitchTitle()) entry(*sync, &WPJFMFileListController::switchCloudSync);
  const bool filenamesOnly = WPJFileManagerDefaults().showsFilenameOnly();
  // The entry's title names the mode that tapping it switches to.
  entry(WPJFMLocalizedString(filenamesOnly ? "Show Title and Filename" : "Show Filename Only"),
        &WPJFMFileListController::toggleShowsFilenameOnly);
  entry(WPJFMLocalizedString("Backup"), &WPJFMFileListController::showBackupActions);
  entry(WPJFMLocalizedString("Restore"), &WPJFMFileListController::restoreFromFirstBackupFile);
  // No store-review entry: the program is not sold through a store.
  sheet->addCancelActionWithTitleBlock(WPJFMLocalizedString("Cancel"), nullptr);
  showActionSheet(sheet, sender);
}

void WPJFMFileListController::toggleShowsFilenameOnly() {
  WPJFileManagerDefaults defaults;
  const bool filenamesOnly = !defaults.showsFilenameOnly();
  defaults.setShowsFilenameOnly(filenamesOnly);
  // The search follows what the rows show: the file name alone, or the title and the file name.
  // reloadFRC then fetches the rows again.
  if (filenamesOnly) setKeyPathsToSearch({"filename"});
  else setKeyPathsToSearch({"title", "filename"});
  reloadFRC();
}
