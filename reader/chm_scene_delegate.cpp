#include "reader/chm_scene_delegate.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "engine/book_vet.h"
#include "engine/chm_document.h"
#include "filelib/file_manager_defaults.h"
#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_data_center.h"
#include "filelib/wpjfm_file_list_controller.h"
#include "filelib/wpjfm_presentation.h"
#include "platform/dispatch/queue.h"
#include "platform/store/context.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/window.h"
#include "reader/chm_annotation_list_view_controller.h"
#include "reader/chm_localized_string.h"
#include "reader/chm_page_view_controller.h"
#include "reader/chm_reader_state.h"
#include "reader/chm_records.h"
#include "reader/chm_user_font_family_names.h"
#include "reader/preferences.h"
#include "platform/base/string_format.h"
#include "toolkit/foundation/string_extensions.h"
#include "toolkit/ui/font_extensions.h"
#include "toolkit/ui/wpj_alert_controller.h"
#include "toolkit/ui/wpj_hud.h"

namespace {

std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool isSupportedFormat(const base::URL& url) {
  const auto& formats = WPJFMConfiguration::sharedConfiguration().supportedFileFormats();
  return std::find(formats.begin(), formats.end(), lowercased(url.pathExtension())) != formats.end();
}

// The library's configuration as this program has it, read again at every connection.
void configureLibrary() {
  auto& configuration = WPJFMConfiguration::sharedConfiguration();
  configuration.setManagedObjectModelName("Tomelet");
  configuration.setSupportedFileFormats({"chm", "epub"});
  configuration.setBackupFileNames({"Tomelet_Backup.zip", "Tomelet.backup"});
  configuration.setServerTitle(CHMLocalizedString("Tomelet Documents"));
  configuration.setSupportsCloudSync(true);
  configuration.setEnsembleIdentifier(WPJFileManagerDefaults().ensembleIdentifier().value_or(""));
}

// The families of the user's font files join those registered before: a family a scene registered
// stays in the process, so it stays on offer.
void registerUserFonts() {
  std::vector<std::string> families = CHMUserFontFamilyNames();
  for (auto& family : wpj_registerUserFonts().value_or(std::vector<std::string>{}))
    if (std::find(families.begin(), families.end(), family) == families.end()) families.push_back(std::move(family));
  setCHMUserFontFamilyNames(std::move(families));
}

}  // namespace

base::Dictionary CHMSceneDelegate::infoForFileURL(const base::URL& fileURL) {
  const std::string name = fileURL.lastPathComponent();
  if (!isSupportedFormat(fileURL)) return {{"title", name}};
  // The vet opens the book in a helper program; this process never opens a book that crashed it.
  const CHMBookVerdict verdict = CHMBookVetter::shared().verdictForFileURL(fileURL);
  const auto& title = verdict.readable() ? verdict.title : std::nullopt;
  const auto& uid = verdict.readable() ? verdict.uniqueID : std::nullopt;
  return {{"title", title && !title->empty() ? *title : name}, {"uid", uid && !uid->empty() ? *uid : wpj_MD5String(name)}};
}

// --- the scene's life

void CHMSceneDelegate::sceneWillConnectToSession(ui::Scene& scene, const ui::SceneConnectionOptions& options) {
  // A file handed over with the start goes into Documents; the list's reconciliation records it.
  if (!options.URLContexts.empty()) WPJFMDataCenter::addFileFromOutsideApp(options.URLContexts.front());

  window_ = ui::Window::initWithWindowScene(scene.sharedAs<ui::Scene>());
  registerUserFonts();
  CHMPreferences::setupAppDefaults();
  // The reading screen's brightness is drawn by the program over its window.
  ui::Screen::mainScreen()->setWantsSoftwareDimming(true);
  configureLibrary();
  CHMRegisterRecordClasses();

  splitViewController_ = makeSplitViewController();
  window_->setRootViewController(splitViewController_);
  window_->makeKeyAndVisible();
}

void CHMSceneDelegate::sceneDidBecomeActive(ui::Scene&) { WPJFMDataCenter::sharedCenter()->synchronizeWithCompletion(nullptr); }

void CHMSceneDelegate::sceneDidEnterBackground(ui::Scene&) {
  if (!WPJFMDataCenter::sharedCenter()->ensemble()) return;
  auto application = ui::Application::sharedApplication();
  const auto task = application->beginBackgroundTask("sync", nullptr);
  auto endTask = [task](const std::optional<base::Error>&) { ui::Application::sharedApplication()->endBackgroundTask(task); };
  dispatch::Queue::global().async([endTask] {
    dispatch::Queue::main().async([endTask] {
      auto center = WPJFMDataCenter::sharedCenter();
      auto context = center->mainManagedObjectContext();
      if (context && context->hasChanges()) context->save();
      // Sync may have been switched off since the scene went: the pass would then never end, so the
      // task ends here.
      if (center->ensemble()) center->synchronizeWithCompletion(endTask);
      else endTask(std::nullopt);
    });
  });
}

void CHMSceneDelegate::sceneOpenURLContexts(ui::Scene&, const std::vector<base::URL>& URLContexts) {
  std::optional<base::URL> kept;
  for (const auto& url : URLContexts)
    if (auto moved = WPJFMDataCenter::addFileFromOutsideApp(url, true)) kept = moved;
  if (!kept || !fileListController_) return;
  auto file = fileListController_->addFileWithURLToCollectionSavesContext(*kept, nullptr, true);
  // A file that is no book stays in Documents but is never the book reopened at the next start.
  if (!isSupportedFormat(*kept)) return;
  WPJFileManagerDefaults().setLastReadFilename(kept->lastPathComponent());
  if (file) fileListController_->openLastReadFile(file);
}

ui::SplitViewControllerColumn CHMSceneDelegate::splitViewControllerTopColumnForCollapsingToProposedTopColumn(
    ui::SplitViewController& splitViewController, ui::SplitViewControllerColumn) {
  const bool nothingToRead = !pageViewController_ || !pageViewController_->document() ||
                             (fileListController_ && fileListController_->isEmpty());
  if (nothingToRead || splitViewController.displayMode() == ui::SplitViewControllerDisplayMode::OneOverSecondary)
    return ui::SplitViewControllerColumn::Primary;
  return ui::SplitViewControllerColumn::Secondary;
}

// --- the split view

std::shared_ptr<ui::SplitViewController> CHMSceneDelegate::makeSplitViewController() {
  pageViewController_ = CHMPageViewController::initWithCHMDocument(nullptr);
  fileListController_ = makeFileListController();
  auto split = ui::SplitViewController::initWithStyle(ui::SplitViewControllerStyle::DoubleColumn);
  split->setPrimaryBackgroundStyle(ui::SplitViewControllerBackgroundStyle::Sidebar);
  split->setViewControllerForColumn(ui::NavigationController::initWithRootViewController(fileListController_),
                                    ui::SplitViewControllerColumn::Primary);
  split->setViewControllerForColumn(ui::NavigationController::initWithRootViewController(pageViewController_),
                                    ui::SplitViewControllerColumn::Secondary);
  split->setDelegate(std::static_pointer_cast<ui::SplitViewControllerDelegate>(shared_from_this()));
  split->showColumn(ui::SplitViewControllerColumn::Primary);
  return split;
}

std::shared_ptr<WPJFMFileListController> CHMSceneDelegate::makeFileListController() {
  auto list = WPJFMFileListController::initWithEntityName(CHMFile::kEntityName);
  std::weak_ptr<CHMSceneDelegate> weakSelf = shared_from_this();
  std::weak_ptr<WPJFMFileListController> weakList = list;
  list->setInfoProvider(&CHMSceneDelegate::infoForFileURL);
  list->setDidSelectFileHandler([weakSelf](const std::shared_ptr<WPJFMFileListController>& list,
                                           const std::optional<base::IndexPath>& indexPath,
                                           const std::shared_ptr<WPJFMFile>& file) {
    if (auto self = weakSelf.lock(); self && list) self->openFile(list, indexPath, file);
  });
  list->setDidDeleteSelectedFile([weakSelf](const std::shared_ptr<WPJFMFile>&) {
    auto self = weakSelf.lock();
    if (!self) return;
    // Letting the book go drops its waiting page unpacks; one already running writes into the book's
    // folders, which go next, so it ends first.
    std::shared_ptr<CHMDocument> document = self->pageViewController_->document();
    // A book still being opened for it is dropped when it arrives.
    ++self->picks_;
    self->pickedFile_.reset();
    self->pageViewController_->setDocument(nullptr);
    if (document) document->mhtOperationQueue()->waitUntilAllOperationsAreFinished();
  });
  list->setBackupRestoreDidStartBlock([weakSelf, weakList](bool) {
    auto self = weakSelf.lock();
    auto list = weakList.lock();
    if (self && list && list->isViewLoaded()) WPJHud::sharedHud().showAboveWindow(list->view()->window());
  });
  list->setBackupRestoreDidEndBlcok([weakSelf, weakList](bool) {
    if (weakSelf.lock() && weakList.lock()) WPJHud::sharedHud().dismiss();
  });
  // Not sold through a store: no review page to offer.
  list->setAppID(std::nullopt);
  return list;
}

void CHMSceneDelegate::openFile(const std::shared_ptr<WPJFMFileListController>& list,
                                const std::optional<base::IndexPath>& indexPath, const std::shared_ptr<WPJFMFile>& file) {
  const std::optional<base::URL> url = file ? file->fileURL() : std::nullopt;
  if (!url) return;
  if (!isSupportedFormat(*url)) {
    WPJAlertController::showAlertWithTitleMessageCancelTitleInViewController(
        CHMLocalizedString("Unsupported Document"),
        base::stringWithFormat(CHMLocalizedString("Tomelet can't open “.%@” document."), {url->pathExtension()}),
        CHMLocalizedString("Dismiss"), window_->rootViewController());
    return;
  }
  if (file->isAbsent()) {
    auto sheet = WPJAlertController::initWithStyleTitleMessage(
        ui::AlertControllerStyle::ActionSheet, "",
        base::stringWithFormat(CHMLocalizedString("The file doesn't exist on this device, to read this document you "
                                                  "should restore with the filename: “%@”."),
                               {file->filename().value_or("")}));
    std::weak_ptr<CHMSceneDelegate> weakSelf = shared_from_this();
    std::weak_ptr<WPJFMFileListController> weakList = list;
    sheet->addActionWithTitleBlock(CHMLocalizedString("View Notes"), [weakSelf, weakList, file](const auto&, const auto&) {
      auto self = weakSelf.lock();
      if (auto list = weakList.lock(); self && list) self->viewNotesOfFile(list, file);
    });
    sheet->addCancelActionWithTitleBlock(CHMLocalizedString("Cancel"), [weakList, indexPath](const auto&, const auto&) {
      if (auto list = weakList.lock(); list && indexPath) list->tableView()->deselectRowAtIndexPath(*indexPath, true);
    });
    auto cell = indexPath && list->isViewLoaded() ? list->tableView()->cellForRowAtIndexPath(*indexPath) : nullptr;
    if (cell) sheet->showWithSourceViewSourceRectFromViewController(cell, cell->bounds(), list);
    else sheet->showAlertFromViewController(list);
    return;
  }
  // The reading screen shows the book loading at once; the book is vetted (as far as its first page
  // needs) and opened off the main thread. One the engine cannot open leaves the screen empty.
  pageViewController_->showLoadingDocumentWithTitle(file->title().value_or(file->filename().value_or("")));
  splitViewController_->showColumn(ui::SplitViewControllerColumn::Secondary);
  pickedFile_ = file;
  const std::uint64_t pick = ++picks_;
  CHMStartPlace start;
  if (auto record = std::dynamic_pointer_cast<CHMFile>(file); record && record->lastReadPosition()) {
    start.pagePath = record->lastReadPosition()->pagePath();
    start.pageIndex = record->lastReadPosition()->pageIndex();
  }
  std::weak_ptr<CHMSceneDelegate> weakSelf = shared_from_this();
  // Should the rest of the book fail its vet, the book closes as one that failed it at once.
  auto unreadable = [weakSelf, url = *url] {
    auto self = weakSelf.lock();
    auto shown = self ? self->pageViewController_->document() : nullptr;
    if (shown && shown->fileURL() == url) self->pageViewController_->setDocument(nullptr);
  };
  dispatch::Queue::global().async([weakSelf, pick, url = *url, start, unreadable] {
    auto document = CHMBookVetter::shared().openDocumentForReading(url, start, unreadable);
    dispatch::Queue::main().async([weakSelf, pick, document] {
      if (auto self = weakSelf.lock()) self->didOpenDocument(pick, document);
    });
  });
}

void CHMSceneDelegate::didOpenDocument(std::uint64_t pick, std::shared_ptr<CHMDocument> document) {
  if (pick != picks_) return;
  auto file = std::move(pickedFile_);
  // The rest of its vet may have failed before the book arrived here.
  if (document && document->readGate()) {
    auto kept = CHMBookVetter::shared().cachedVerdictForFileURL(document->fileURL());
    if (kept && !kept->readable()) document = nullptr;
  }
  if (document) CHMReaderState::setFile(*document, std::dynamic_pointer_cast<CHMFile>(file));
  pageViewController_->setDocument(document);
}

void CHMSceneDelegate::viewNotesOfFile(const std::shared_ptr<WPJFMFileListController>& list,
                                       const std::shared_ptr<WPJFMFile>& file) {
  auto notes = CHMAnnotationListViewController::init();
  notes->setFile(std::dynamic_pointer_cast<CHMFile>(file));
  auto stack = WPJFMPresentInNavigationController(list, notes, true);
  stack->setToolbarHidden(false);
}
