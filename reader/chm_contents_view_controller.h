#pragma once
// The common base of the notes and bookmarks lists: a store-backed, searchable list of one book's page
// positions. It gives its owner the chosen row through a handler, shows a Close item whenever it is not
// in a popover with an arrow, greys its search field while editing, and tidies up while the list is
// empty (no separators, no search field, editing ended).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/chm_records.h"
#include "toolkit/table/wpj_core_data_table_view_controller.h"

class CHMContentsViewController : public WPJCoreDataTableViewController {
 public:
  // The list, its table, the chosen row and its record.
  using DidSelectPagePositionHandler = std::function<void(CHMContentsViewController& list, ui::TableView& tableView,
                                                          const base::IndexPath& indexPath,
                                                          const std::shared_ptr<CHMManagedPagePosition>& position)>;

  CHMContentsViewController();
  std::string className() const override { return "CHMContentsViewController"; }

  const DidSelectPagePositionHandler& didSelectPagePositionHandler() const { return didSelectPagePositionHandler_; }
  void setDidSelectPagePositionHandler(DidSelectPagePositionHandler handler) {
    didSelectPagePositionHandler_ = std::move(handler);
  }

  // The page position shown in a row (while searching, the search result's); none for no row.
  std::shared_ptr<CHMManagedPagePosition> pagePositionAtIndexPath(const base::IndexPath& indexPath);

  void viewWillAppear(bool animated) override;
  void traitCollectionDidChange(const std::optional<ui::TraitCollection>& previous) override;
  void setEditing(bool editing, bool animated) override;
  void didAddEmptyPlaceholderViewController() override;
  void didRemoveEmptyPlaceholderViewController() override;
  // None while searching. Otherwise the title of the section's page: its contents title in the book
  // being read while that is the listed book; else (the notes of a book that is not open) the page
  // title stored with the section's first record.
  std::optional<std::string> sectionTitleForSection(std::size_t section) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const base::IndexPath& indexPath) override;

  // "file.filename = %@ && pagePath != nil" for a book's file name; with none a predicate that matches
  // nothing (a nil file name would list every page position whose book record is gone).
  static store::Predicate predicateForFilename(const std::optional<std::string>& filename);
  // The record of the book being read (the current document's), or none.
  static std::shared_ptr<CHMFile> currentDocumentFile();

 protected:
  // The book whose positions are listed; by default the book being read.
  virtual std::shared_ptr<CHMFile> listedFile() const { return currentDocumentFile(); }
  // A fetch controller over the listed book's positions of the entity, fetched, this list its delegate.
  std::shared_ptr<store::FetchedResultsController> makeFetchedResultsController(
      const std::string& entityName, std::vector<store::SortDescriptor> sortDescriptors,
      std::optional<std::string> sectionNameKeyPath, const std::string& cacheName);
  // The empty-list screen: a title, a description and the symbol at 96 points in red.
  static std::shared_ptr<ui::ViewController> makeEmptyPlaceholder(const std::string& title, const std::string& description,
                                                                  const std::string& symbolName);
  // The Close item on the left, or no item, by how the list is shown.
  void updateCloseItem();
  void close(const std::shared_ptr<ui::ModelObject>& sender);

 private:
  DidSelectPagePositionHandler didSelectPagePositionHandler_;
};
