/*
 * Keeps one process-wide table of text encodings in sixteen sections and serves it as the rows of
 * a grouped list. Lookups by encoding number search the table in order and fall back to the first
 * row. The checked row starts as the current document's encoding and moves when a row is chosen,
 * and every choice is posted as a notification with the chosen number.
 */
#include "reader/chm_encoding_list_view_controller.h"

#include "engine/chm_document.h"
#include "platform/base/notification_center.h"
#include "platform/base/string_encoding.h"
#include "reader/chm_localized_string.h"

namespace {

using Items = CHMEncodingListViewController::Items;

// The platform's number for a named encoding, widened to the table's type.
std::int64_t named(base::StringEncoding encoding) { return static_cast<std::int64_t>(encoding); }
// The platform's number for an encoding given by its CF string-encoding value.
std::int64_t cf(std::uint32_t value) { return named(base::stringEncodingFromCFEncoding(value)); }

// An entry's section picks its group, and its place in the array picks its row within that group.
// Each label is localized once, when the table is first built.
std::vector<Items> buildTable() {
  struct Entry {
    std::size_t section;
    const char* label;
    std::int64_t encoding;
  };
  // The labels are the string table's keys, misspellings included.
  const Entry entries[] = {
      {0, "Default", -1},
      {1, "Unicode (UTF-8)", named(base::kUTF8StringEncoding)},
      {2, "Western (ISO Latin 1)", named(base::kISOLatin1StringEncoding)},
      {2, "Western (Mac OS Roman)", named(base::kMacOSRomanStringEncoding)},
      {3, "Janpanese (Shift JIS)", named(base::kShiftJISStringEncoding)},
      {3, "Janpanese (ISO 2022-JP)", named(base::kISO2022JPStringEncoding)},
      {3, "Janpanese (EUC)", named(base::kJapaneseEUCStringEncoding)},
      {3, "Janpanese (Shift JIS X0213)", cf(0x0628)},
      {4, "Traditional Chinese (Big 5)", cf(0x0A03)},
      {4, "Traditional Chinese (Big 5 HKSCS)", cf(0x0A06)},
      {4, "Traditional Chinese (Windows, DOS)", cf(0x0423)},
      // The encoding the label names, ISO-2022-KR (EUC-KR pages read as code page 949 below).
      {5, "Korean (ISO 2022-KR)", cf(0x0840)},
      {5, "Korean (Mac OS)", cf(0x0003)},
      {5, "Korean (Windows, DOS)", cf(0x0422)},
      {6, "Arabic (ISO 8859-6)", cf(0x0206)},
      {6, "Arabic (Windows)", cf(0x0506)},
      {7, "Hebrew (ISO 8859-8)", cf(0x0208)},
      {7, "Hebrew (Windows)", cf(0x0505)},
      {8, "Greek (ISO 8859-7)", cf(0x0207)},
      {8, "Greek (Windows)", cf(0x0503)},
      {9, "Cyrillic (ISO 8859-5)", cf(0x0205)},
      {9, "Cyrillic (Mac OS)", cf(0x0007)},
      {9, "Cyrillic (KOI8-R)", cf(0x0A02)},
      {9, "Cyrillic (Windows)", cf(0x0502)},
      {9, "UKrainian (KOI8-U)", cf(0x0A08)},
      {10, "Thai (Windows, DOS)", cf(0x041D)},
      {11, "Simplified Chinese (GB 2312)", cf(0x0630)},
      {11, "Simplified Chinese (HZ GB 2312)", cf(0x0A05)},
      {11, "Chinese (GB 18030)", cf(0x0632)},
      {12, "Central European (ISO Latin 2)", cf(0x0202)},
      {12, "Central European (Mac OS)", cf(0x001D)},
      {12, "Central European (Windows Latin 2)", cf(0x0501)},
      {13, "Vietnamese (Windows)", cf(0x0508)},
      {14, "Turkish (ISO Latin 5)", cf(0x0209)},
      {14, "Turkish (Windows Latin 5)", cf(0x0504)},
      {15, "Central European (ISO Latin 4)", cf(0x0204)},
      {15, "Baltic (Windows)", cf(0x0507)},
  };
  // Sixteen groups cover sections 0 to 15; an entry with a higher section would index past the
  // end.
  std::vector<Items> table(16);
  for (const Entry& e : entries)
    table[e.section].push_back(std::make_shared<CHMEncodingRow>(CHMEncodingRow{CHMLocalizedString(e.label), e.encoding}));
  return table;
}

}  // namespace

const std::vector<Items>& CHMEncodingListViewController::encodingTable() {
  // A function-local static: it is built once, on the first call, with thread-safe initialisation,
  // and then shared by every list.
  static const std::vector<Items> table = buildTable();
  return table;
}

// A linear search over all rows in which the first hit wins, so an encoding listed twice maps to
// its earlier row. Example: -1 gives {0, 0}, the Default row, and so does any number that no row
// carries.
base::IndexPath CHMEncodingListViewController::indexPathForEncoding(std::int64_t encoding) {
  const auto& table = encodingTable();
  for (std::size_t section = 0; section < table.size(); ++section)
    for (std::size_t row = 0; row < table[section].size(); ++row)
      if (table[section][row]->encoding == encoding) return {section, row};
  return {0, 0};
}

std::string CHMEncodingListViewController::nameForEncoding(std::int64_t encoding) {
  base::IndexPath path = indexPathForEncoding(encoding);
  // The path always exists, because indexPathForEncoding returns only found rows or {0, 0}.
  return encodingTable()[path.section()][path.row()]->label;
}

std::shared_ptr<CHMEncodingListViewController> CHMEncodingListViewController::init() {
  return std::make_shared<CHMEncodingListViewController>();
}

CHMEncodingListViewController::CHMEncodingListViewController()
    : WPJTableViewController(ui::TableViewStyle::Grouped, false) {
  setHasMultipleSections(true);
  setReusableCellIdentifier(kCellIdentifier);
  auto document = CHMDocument::currentDocument();
  // With no document the search is for -1, which checks the Default row.
  indexPathToScrollTo_ = indexPathForEncoding(document ? static_cast<std::int64_t>(document->userTextEncoding()) : -1);
}

// --- the rows

std::size_t CHMEncodingListViewController::numberOfSections() { return encodingTable().size(); }

std::size_t CHMEncodingListViewController::numberOfRowItemsForSection(std::size_t section) {
  // Out-of-range sections have no rows instead of failing.
  return section < encodingTable().size() ? encodingTable()[section].size() : 0;
}

CHMEncodingListViewController::ItemPtr CHMEncodingListViewController::rowItemAtIndexPath(const base::IndexPath& path) {
  // Paths outside the table give no item, and the cell then shows an empty label.
  if (path.section() >= encodingTable().size() || path.row() >= encodingTable()[path.section()].size()) return nullptr;
  return encodingTable()[path.section()][path.row()];
}

const CHMEncodingListViewController::Items& CHMEncodingListViewController::allRowItems() {
  // Every row of every section in table order, flattened once and kept for the process like the
  // table.
  static const Items all = [] {
    Items rows;
    for (const auto& section : encodingTable()) rows.insert(rows.end(), section.begin(), section.end());
    return rows;
  }();
  return all;
}

// --- the screen

void CHMEncodingListViewController::viewDidLoad() {
  WPJTableViewController::viewDidLoad();
  // Leaves 20 points of room above the first group.
  tableView()->setContentInset({20, 0, 0, 0});
}

void CHMEncodingListViewController::viewWillAppear(bool animated) {
  WPJTableViewController::viewWillAppear(animated);
  tableView()->scrollToRowAtIndexPath(indexPathToScrollTo_, ui::TableViewScrollPosition::Middle, true);
}

std::shared_ptr<ui::TableViewCell> CHMEncodingListViewController::tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                                                 const base::IndexPath& path) {
  auto cell = reusableCellForIndexPath(path);
  auto row = rowItemAtIndexPath(path);
  const auto& label = cell->textLabel();
  label->setText(row ? row->label : "");
  label->setAdjustsFontSizeToFitWidth(true);
  // The label may shrink to fit, but not below 11 points: for a 17-point font the factor is 11 /
  // 17, about 0.65.
  label->setMinimumScaleFactor(11.0 / label->font()->pointSize());
  // A reused cell loses its checkmark unless it shows the checked row.
  cell->setAccessoryType(path == indexPathToScrollTo_ ? ui::TableViewCellAccessoryType::Checkmark
                                                      : ui::TableViewCellAccessoryType::None);
  return cell;
}

void CHMEncodingListViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const base::IndexPath& path) {
  auto row = rowItemAtIndexPath(path);
  if (!row) return;
  // Only visible cells exist. An off-screen checked row needs no change, because its accessory is
  // set from indexPathToScrollTo_ when it is shown again.
  if (auto checked = table.cellForRowAtIndexPath(indexPathToScrollTo_))
    checked->setAccessoryType(ui::TableViewCellAccessoryType::None);
  table.deselectRowAtIndexPath(path, true);
  indexPathToScrollTo_ = path;
  if (auto chosen = table.cellForRowAtIndexPath(path)) chosen->setAccessoryType(ui::TableViewCellAccessoryType::Checkmark);

  // Choosing the row that is already checked posts the same number again.
  base::Notification notification;
  notification.name = CHMEncodingDidChangeNotification;
  notification.payload = std::make_shared<std::int64_t>(row->encoding);
  base::NotificationCenter::defaultCenter().post(notification);
}
