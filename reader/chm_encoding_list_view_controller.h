#pragma once
// The text encoding chooser: a grouped list of the encodings a CHM book can be read in, the current
// book's one checked. Choosing a row checks it and posts CHMEncodingDidChangeNotification with the
// row's encoding number; the reading screen applies it to the book. The list stays open.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/index_path.h"
#include "toolkit/table/wpj_table_view_controller.h"

// Payload: the chosen encoding number as a std::int64_t (-1 for "Default"); no user info.
inline constexpr const char* CHMEncodingDidChangeNotification = "CHMEncodingDidChangeNotification";

// One row: its label from the string table, and the platform's string-encoding number (-1: none).
struct CHMEncodingRow {
  std::string label;
  std::int64_t encoding = -1;
};

class CHMEncodingListViewController : public WPJTableViewController<CHMEncodingRow> {
 public:
  static constexpr const char* kCellIdentifier = "CHMEncodingCell";

  // indexPathToScrollTo is the current document's encoding's row.
  static std::shared_ptr<CHMEncodingListViewController> init();
  CHMEncodingListViewController();
  std::string className() const override { return "CHMEncodingListViewController"; }

  // The sections of rows, built on first use and kept for the process.
  static const std::vector<Items>& encodingTable();
  // The label of the first row carrying the encoding; "Default" when none does.
  static std::string nameForEncoding(std::int64_t encoding);
  // The first row carrying the encoding; the "Default" row when none does.
  static base::IndexPath indexPathForEncoding(std::int64_t encoding);

  // The checked row, scrolled to the middle when the list appears.
  const base::IndexPath& indexPathToScrollTo() const { return indexPathToScrollTo_; }

  std::size_t numberOfSections() override;
  std::size_t numberOfRowItemsForSection(std::size_t section) override;
  ItemPtr rowItemAtIndexPath(const base::IndexPath& indexPath) override;
  const Items& allRowItems() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table, const base::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const base::IndexPath& path) override;

 private:
  base::IndexPath indexPathToScrollTo_{0, 0};
};
