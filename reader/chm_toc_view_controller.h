#pragma once
// The contents panel: the open book's contents tree as an indented list whose branches open and close
// one by one or all at once, filtered by title, with the first visible row kept for the next panel
// of the same book. The tree's nodes hold whether they are open, so branches stay as they were left.
// A chosen entry goes to the owner's handler; an entry without a page opens or closes instead.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/chm_document.h"
#include "reader/chm_toc_cell.h"
#include "toolkit/table/wpj_table_view_controller.h"

class CHMTOCViewController : public WPJTableViewController<CHMTOCItem>, public CHMTOCCellDelegate {
 public:
  // The panel, its table, the chosen row and its entry.
  using DidSelectTOCItemHandler = std::function<void(CHMTOCViewController& panel, ui::TableView& tableView,
                                                     const base::IndexPath& indexPath, const std::shared_ptr<CHMTOCItem>& item)>;

  // Above this many rows, titles are not measured (every row is 44 points high) and a branch change
  // reloads the table instead of animating.
  static constexpr std::size_t kLargeRowCount = 1000;
  static constexpr double kToggleAnimationDuration = 0.25;

  static std::shared_ptr<CHMTOCViewController> init();
  // Takes the tree of the current document.
  CHMTOCViewController();
  std::string className() const override { return "CHMTOCViewController"; }

  const DidSelectTOCItemHandler& didSelectTOCItemHandler() const { return didSelectTOCItemHandler_; }
  void setDidSelectTOCItemHandler(DidSelectTOCItemHandler handler) { didSelectTOCItemHandler_ = std::move(handler); }

  // The rows: the tree's open entries in display order; none without a tree.
  const std::optional<Items>& visibleItems() const { return visibleItems_; }
  // Every entry of the tree, counted when the panel was made.
  std::uint64_t numAllItems() const { return numAllItems_; }
  bool isExpandedAll() const;
  // The rows again from the tree, and the right button titled for them.
  void updateVisibleItems();
  // The right button: "Collapse All" while every entry is open, else "Expand All".
  const std::shared_ptr<ui::BarButtonItem>& toggleItem() const { return toggleItem_; }
  // Opens or closes every branch.
  void toggleTOC(const std::shared_ptr<ui::ModelObject>& sender);
  // Opens or closes the branch of the cell's entry.
  void toggleButtonDidTapAtCell(CHMTOCCell& cell) override;
  void updateCloseItem();
  void close(const std::shared_ptr<ui::ModelObject>& sender);

  const Items& allRowItems() override;
  std::size_t numberOfSections() override;
  base::Value valueForKeyPathOfRowItem(const CHMTOCItem& item, const std::string& keyPath) const override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;
  void traitCollectionDidChange(const std::optional<ui::TraitCollection>& previous) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const base::IndexPath&) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView&, const base::IndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView&, const base::IndexPath&) override;

 private:
  // Opens or closes the entry's branch; `cell` shows it, when it is on screen.
  void toggleItem(const std::shared_ptr<CHMTOCItem>& item, CHMTOCCell* cell);
  // The tree's row of a row shown, also while the table lists search matches; none when the entry is
  // not among the tree's rows.
  std::optional<base::IndexPath> treeIndexPath(const base::IndexPath& shown);
  // Brings the remembered first row to the top, once the table has its size.
  void scrollToRememberedRow();

  std::weak_ptr<CHMDocument> document_;
  std::shared_ptr<CHMTOCItem> root_;
  std::optional<Items> visibleItems_;
  std::uint64_t numAllItems_ = 0;
  DidSelectTOCItemHandler didSelectTOCItemHandler_;
  std::shared_ptr<ui::BarButtonItem> toggleItem_;
  // The row to show first, until the table can be scrolled to it.
  std::optional<base::IndexPath> rowToScrollTo_;
};
