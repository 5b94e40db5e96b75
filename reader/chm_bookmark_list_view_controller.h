#pragma once
// The bookmarks list: the bookmarks of the book being read, by page in sections headed by the page's
// contents title, newest first within a page, searchable by marked text.
#include <memory>
#include <string>

#include "reader/chm_contents_view_controller.h"

class CHMBookmarkListViewController : public CHMContentsViewController {
 public:
  static constexpr const char* kCacheName = "BOOKMARKS";

  static std::shared_ptr<CHMBookmarkListViewController> init();
  CHMBookmarkListViewController();
  std::string className() const override { return "CHMBookmarkListViewController"; }

  std::shared_ptr<store::FetchedResultsController> fetchedResultsController() override;
  void viewDidLoad() override;
  std::shared_ptr<ui::ViewController> emptyPlaceholderViewController() override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const base::IndexPath&) override;
  // On the record's context queue, later; a row deleted from the search results leaves them.
  void tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&, ui::TableViewCellEditingStyle,
                                                    const base::IndexPath&) override;
};
