#pragma once
// The whole-book search panel: a search field in the navigation bar, the hits listed page by page
// while the book is searched in the background, and a status line with the number of hits. Its state
// lives in the current document's search record, so a panel opened again shows the last search (its
// term, hits, scroll place and status) and continues one that stopped before the last page. A chosen
// hit goes to the owner's handler with the contents item of its page.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/chm_search_operation.h"
#include "engine/chm_toc_item.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/label.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

class CHMSearchViewController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public ui::SearchBarDelegate {
 public:
  // The panel, its table, the chosen row, the contents item of the hit's page, the hit.
  using DidSelectSearchResultHandler =
      std::function<void(CHMSearchViewController& panel, ui::TableView& tableView, const base::IndexPath& indexPath,
                         const std::shared_ptr<CHMTOCItem>& item, const CHMSearchResult& result)>;

  static constexpr double kIndicatorItemWidth = 20;
  static constexpr double kStatusItemWidth = 240;

  static std::shared_ptr<CHMSearchViewController> init();
  CHMSearchViewController();
  ~CHMSearchViewController() override;
  std::string className() const override { return "CHMSearchViewController"; }

  const DidSelectSearchResultHandler& didSelectSearchResultHandler() const { return didSelectSearchResultHandler_; }
  void setDidSelectSearchResultHandler(DidSelectSearchResultHandler handler) {
    didSelectSearchResultHandler_ = std::move(handler);
  }

  // Made with the view.
  const std::shared_ptr<ui::SearchBar>& searchBar() const { return searchBar_; }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<ui::ActivityIndicator>& activityIndicator() const { return activityIndicator_; }
  const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }

  const std::optional<std::string>& searchTerm() const { return searchTerm_; }
  // The spine index of the last page the recorded search finished; -1 for none.
  std::int64_t lastSearchedTOCIndex() const { return lastSearchedTOCIndex_; }
  // The panel's own list of hit groups (never changed under the table by a search still running).
  const CHMSharedSearchResultGroups& searchResults() const { return searchResults_; }
  const std::optional<base::IndexPath>& firstVisibleIndexPath() const { return firstVisibleIndexPath_; }
  const std::shared_ptr<CHMSearchOperation>& searchOperation() const { return searchOperation_; }
  const std::shared_ptr<dispatch::OperationQueue>& searchQueue() const { return searchQueue_; }

  // Takes the term, hits, index and scroll place from the current document's search record; without
  // a record the index becomes -1 and the rest stays. A record without an index reads -1 too, so that
  // a continued search starts at the first page.
  void updateSearchPrivateFields();
  // The indicator turns while searching; the label counts the hits, or is empty when hidden.
  void updateToolbarIsSearchFinish(bool finished, bool hidesToolbarItems);
  // Searches for the field's text, continuing the recorded search of the same term.
  void search();
  void cancel(const std::shared_ptr<ui::ModelObject>& sender);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  std::size_t numberOfSectionsInTableView(ui::TableView&) override;
  std::size_t tableViewNumberOfRowsInSection(ui::TableView&, std::size_t section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const base::IndexPath&) override;
  std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, std::size_t section) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView&, const base::IndexPath&) override;
  void scrollViewWillBeginDragging(ui::ScrollView&) override;

  void searchBarTextDidChange(ui::SearchBar&, const std::string& searchText) override;
  void searchBarSearchButtonClicked(ui::SearchBar&) override;

 private:
  // A report of the operation, on the main queue.
  void searchDidReport(const CHMSearchOperation& operation, CHMSharedSearchResultGroups groups, bool finished);
  std::size_t hitCount() const;
  // The spine's last index; -1 for no spine.
  static std::int64_t lastSpineIndex();
  void scrollToFirstVisibleIndexPath();
  void cancelSearch();

  DidSelectSearchResultHandler didSelectSearchResultHandler_;
  std::shared_ptr<ui::SearchBar> searchBar_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::ActivityIndicator> activityIndicator_;
  std::shared_ptr<ui::Label> statusLabel_;
  std::optional<std::string> searchTerm_;
  std::int64_t lastSearchedTOCIndex_ = -1;
  CHMSharedSearchResultGroups searchResults_;
  std::optional<base::IndexPath> firstVisibleIndexPath_;
  std::shared_ptr<CHMSearchOperation> searchOperation_;
  std::shared_ptr<dispatch::OperationQueue> searchQueue_;
};
