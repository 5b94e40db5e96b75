/*
 * Backs the choice list with one of two shapes, picked by the defaults key: two sections (a single
 * "Disable Hyphenation" row, then the languages), or the titled font sections. Rows are compared
 * against storedValue, which accounts for hyphenation being off and, for fonts, the family
 * actually drawn. Each matching cell drawn records its path as the check mark, and viewWillAppear
 * looks the path up and scrolls to it while none is recorded. setUserDefaultsKey must run before
 * the table is drawn, since every answer branches on the flags it sets.
 */
#include "reader/chm_option_list_view_controller.h"

#include "platform/base/hyphenation.h"
#include "platform/ui/font.h"
#include "platform/ui/navigation_item.h"
#include "reader/chm_localized_string.h"
#include "reader/font_choices.h"

namespace {
constexpr const char* kHyphenationKey = "hyphenationForLanguage";
constexpr const char* kFontTips =
    "Tips: Tomelet supports custom fonts. You can include TTF or OTF fonts along with your book files or use a "
    "third-party font installer like Font Manager to install system-wide fonts";
}  // namespace

std::shared_ptr<CHMOptionListViewController> CHMOptionListViewController::init() {
  return std::make_shared<CHMOptionListViewController>();
}

CHMOptionListViewController::CHMOptionListViewController() : TableViewController(ui::TableViewStyle::Grouped) {}

void CHMOptionListViewController::setUserDefaultsKey(std::string key) {
  userDefaultsKey_ = std::move(key);
  // Only this exact key makes a hyphenation list, while any key with "Font" anywhere in it
  // (case-sensitive) makes a font list.
  hyphenationList_ = userDefaultsKey_ == kHyphenationKey;
  fontList_ = userDefaultsKey_.find("Font") != std::string::npos;
}

// --- values

std::string CHMOptionListViewController::valueAtIndexPath(const base::IndexPath& path) const {
  if (hyphenationList_) {
    // Section 0 is the lone disable row, whose value is the empty string; a row past the language
    // list also yields "".
    if (path.section() == 0) return "";
    return path.row() < languages_.size() ? languages_[path.row()] : "";
  }
  if (path.section() >= sections_.size() || path.row() >= sections_[path.section()].names.size()) return "";
  return sections_[path.section()].names[path.row()];
}

std::optional<std::string> CHMOptionListViewController::storedValue() const {
  // With hyphenation off the saved language is ignored, so "" matches the disable row whatever
  // language is stored.
  if (hyphenationList_ && !preferences_.isHyphenationEnabled()) return std::string();
  auto stored = preferences_.defaults().stringForKey(userDefaultsKey_);
  // A family that is not installed is marked as the one the pages are drawn in.
  if (fontList_ && stored) return fontFamilyInUse(userDefaultsKey_, *stored);
  return stored;
}

std::optional<base::IndexPath> CHMOptionListViewController::indexPathOfValue(const std::string& value) const {
  if (hyphenationList_) {
    // The empty value maps to the disable row at (0,0). A language not offered gives no path, so
    // nothing is marked or scrolled.
    if (value.empty()) return base::IndexPath{0, 0};
    for (std::size_t row = 0; row < languages_.size(); ++row)
      if (languages_[row] == value) return base::IndexPath{1, row};
    return std::nullopt;
  }
  // Scans section by section, so a family name listed in two sections resolves to its first place.
  for (std::size_t section = 0; section < sections_.size(); ++section)
    for (std::size_t row = 0; row < sections_[section].names.size(); ++row)
      if (sections_[section].names[row] == value) return base::IndexPath{section, row};
  return std::nullopt;
}

// --- the screen

void CHMOptionListViewController::viewDidLoad() {
  TableViewController::viewDidLoad();
  navigationItem()->setTitle(hyphenationList_ ? CHMLocalizedString("Hyphenation") : title());
}

void CHMOptionListViewController::viewWillAppear(bool animated) {
  // Read before the base class runs: once a row is marked, later appearances keep that mark and
  // skip the lookup and scroll.
  const bool marked = indexPathForCheckmark_.has_value();
  TableViewController::viewWillAppear(animated);
  if (marked) return;
  std::optional<std::string> stored = storedValue();
  indexPathForCheckmark_ = stored ? indexPathOfValue(*stored) : std::nullopt;
  if (indexPathForCheckmark_)
    tableView()->scrollToRowAtIndexPath(*indexPathForCheckmark_, ui::TableViewScrollPosition::Middle, true);
}

// --- the table

std::size_t CHMOptionListViewController::numberOfSectionsInTableView(ui::TableView&) {
  // Always two sections, so with no languages section 1 is empty but still carries its header.
  return hyphenationList_ ? 2 : sections_.size();
}

std::size_t CHMOptionListViewController::tableViewNumberOfRowsInSection(ui::TableView&, std::size_t section) {
  if (hyphenationList_) return section == 0 ? 1 : languages_.size();
  return section < sections_.size() ? sections_[section].names.size() : 0;
}

std::optional<std::string> CHMOptionListViewController::tableViewTitleForHeaderInSection(ui::TableView&, std::size_t section) {
  // Section 1 is headed by the screen's title; the disable row's section has no header.
  if (hyphenationList_) return section == 1 ? std::optional<std::string>(title()) : std::nullopt;
  if (section < sections_.size()) return sections_[section].title;
  return std::nullopt;
}

std::optional<std::string> CHMOptionListViewController::tableViewTitleForFooterInSection(ui::TableView&, std::size_t section) {
  if (fontList_ && section == 0) return CHMLocalizedString(kFontTips);
  return std::nullopt;
}

std::shared_ptr<ui::TableViewCell> CHMOptionListViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                              const base::IndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) cell = ui::TableViewCell::initWithStyle(ui::TableViewCellStyle::Default, kCellIdentifier);
  const std::string value = valueAtIndexPath(path);
  if (hyphenationList_) {
    cell->textLabel()->setFont(nullptr);
    cell->textLabel()->setText(path.section() == 0 ? CHMLocalizedString("Disable Hyphenation") : base::localeDisplayName(value));
  } else {
    // Each font row is set in its own family at 17 points, so the name previews the font.
    cell->textLabel()->setFont(fontShowingFamilyName(value, 17));
    cell->textLabel()->setText(value);
  }
  // The stored value is reread for every cell. A match records this path, but a non-matching cell
  // never clears an earlier mark.
  const bool checked = storedValue() == value;
  if (checked) indexPathForCheckmark_ = path;
  cell->setAccessoryType(checked ? ui::TableViewCellAccessoryType::Checkmark : ui::TableViewCellAccessoryType::None);
  return cell;
}

void CHMOptionListViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const base::IndexPath& path) {
  // The old mark is cleared only if its cell is on screen; an off-screen cell is redrawn from the
  // stored value, which by then is the new choice.
  if (indexPathForCheckmark_)
    if (auto marked = table.cellForRowAtIndexPath(*indexPathForCheckmark_))
      marked->setAccessoryType(ui::TableViewCellAccessoryType::None);
  // Stored before the chosen cell is checked, so any cell the table redraws compares against the
  // new value.
  preferences_.setValueForDefaultsKey(base::Value(valueAtIndexPath(path)), userDefaultsKey_);
  if (auto chosen = table.cellForRowAtIndexPath(path)) chosen->setAccessoryType(ui::TableViewCellAccessoryType::Checkmark);
  indexPathForCheckmark_ = path;
}
