#pragma once
// The collection screen: which documents the library list shows (all, the uncollected ones, or one
// collection's), and the collections themselves (add, rename, reorder, delete). In move mode (documents
// to move given before it is shown) a choice moves those documents into a collection or out of every
// collection. Table section 0 holds the shortcuts; section 1, when there is a collection, the
// collections in order. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/scoped_observations.h"
#include "platform/store/fetched_results_controller.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_controller.h"

class WPJFMCollection;
class WPJFMFile;
class WPJFMFileListController;

class WPJFMCollectionListController : public ui::TableViewController, public store::FetchedResultsControllerDelegate {
 public:
  static std::shared_ptr<WPJFMCollectionListController> init();
  WPJFMCollectionListController();
  ~WPJFMCollectionListController() override;
  std::string className() const override { return "WPJFMCollectionListController"; }

  // Every collection of the main context by order.
  const std::shared_ptr<store::FetchedResultsController>& fetchedResultsController() const { return controller_; }
  const std::vector<std::shared_ptr<WPJFMFile>>& filesToMove() const { return filesToMove_; }
  // Set before the screen is shown: the screen is then in move mode.
  void setFilesToMove(std::vector<std::shared_ptr<WPJFMFile>> files);
  bool isMoveMode() const { return !filesToMove_.empty(); }
  std::shared_ptr<WPJFMFileListController> fileListController() const { return fileListController_.lock(); }
  void setFileListController(std::weak_ptr<WPJFMFileListController> list) { fileListController_ = std::move(list); }
  std::int64_t numAllFiles() const { return numAllFiles_; }
  std::int64_t numUncollectedFiles() const { return numUncollectedFiles_; }
  // With one document to move: its collection (none when it has none).
  const std::shared_ptr<WPJFMCollection>& fileOriginSelection() const { return fileOriginSelection_; }
  const std::optional<base::IndexPath>& checkmarkIndexPath() const { return checkmarkIndexPath_; }
  // The navigation bar's Done, taken away in edit mode.
  const std::shared_ptr<ui::BarButtonItem>& rightBarButtonItem() const { return rightBarButtonItem_; }
  // The toolbar's hint, shown while rows can be dragged.
  const std::shared_ptr<ui::Label>& renameTipLabel() const { return renameTipLabel_; }

  // The collection's index path in the fetched results for a table index path; none in the shortcuts.
  static std::optional<base::IndexPath> indexPathForFRCFromTableViewIndexPath(const base::IndexPath& indexPath);

  void addCollection(const std::shared_ptr<ui::ModelObject>& sender = nullptr);
  void done(const std::shared_ptr<ui::ModelObject>& sender = nullptr);

  void viewDidLoad() override;
  void setEditing(bool editing, bool animated) override;

  std::size_t numberOfSectionsInTableView(ui::TableView&) override;
  std::size_t tableViewNumberOfRowsInSection(ui::TableView&, std::size_t section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const base::IndexPath&) override;
  std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, std::size_t section) override;
  bool tableViewCanEditRowAtIndexPath(ui::TableView&, const base::IndexPath& indexPath) override;
  bool tableViewCanMoveRowAtIndexPath(ui::TableView&, const base::IndexPath& indexPath) override;
  void tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&, ui::TableViewCellEditingStyle, const base::IndexPath&) override;
  void tableViewMoveRowAtIndexPathToIndexPath(ui::TableView&, const base::IndexPath& from, const base::IndexPath& to) override;
  base::IndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPath(ui::TableView&, const base::IndexPath& from,
                                                                     const base::IndexPath& proposed) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView&, const base::IndexPath&) override;

  void controllerWillChangeContent(store::FetchedResultsController&) override;
  void controllerDidChangeSection(store::FetchedResultsController&, const store::FetchedResultsSectionInfo&,
                                  std::size_t sectionIndex, store::FetchedResultsChangeType type) override;
  void controllerDidChangeObject(store::FetchedResultsController&, const store::ManagedObjectPtr& object,
                                 std::optional<base::IndexPath> indexPath, store::FetchedResultsChangeType type,
                                 std::optional<base::IndexPath> newIndexPath) override;
  void controllerDidChangeContent(store::FetchedResultsController&) override;

 private:
  void setUp();
  void recount();
  std::shared_ptr<WPJFMCollection> collectionAtTableIndexPath(const base::IndexPath& indexPath) const;
  // Moves the documents (in move mode), stores the choice and shows it in the library list.
  void applyChoice(const std::shared_ptr<WPJFMCollection>& collection, std::size_t shortcutRow);
  void chooseRow(const base::IndexPath& indexPath, const std::shared_ptr<WPJFMCollection>& collection);
  void renameCollection(const std::shared_ptr<WPJFMCollection>& collection, const base::IndexPath& indexPath);
  void updateRenameTip();

  std::shared_ptr<store::FetchedResultsController> controller_;
  std::vector<std::shared_ptr<WPJFMFile>> filesToMove_;
  std::weak_ptr<WPJFMFileListController> fileListController_;
  std::int64_t numAllFiles_ = 0, numUncollectedFiles_ = 0;
  std::shared_ptr<WPJFMCollection> fileOriginSelection_;
  std::optional<base::IndexPath> checkmarkIndexPath_;
  std::shared_ptr<ui::BarButtonItem> rightBarButtonItem_;
  std::shared_ptr<ui::Label> renameTipLabel_;
  base::ScopedObservations observers_;  // last: leaves the notification centre first
};
