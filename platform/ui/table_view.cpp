// The table's data as it sees it, its geometry, its cells and scrolling. Changes of rows, selection
// and editing are in table_view_changes.cpp.
#include "platform/ui/table_view.h"

#include <algorithm>
#include <cmath>

#include "platform/base/error.h"
#include "platform/ui/font.h"
#include "platform/ui/section_footer.h"
#include "platform/ui/text_measurer.h"

namespace ui {

namespace {
// Heights used by defaultHeaderHeight and defaultFooterHeight alike when no fixed section height
// is set: plain tables give titled ends the first and untitled ends nothing, grouped tables give
// titled ends the second and untitled ends the spacing.
constexpr double kPlainTitledHeaderHeight = 28;
constexpr double kGroupedTitledHeaderHeight = 38;
constexpr double kGroupedSectionSpacing = 18;
// Above and below a footer's wrapped title.
constexpr double kFooterTitleMargin = 8;
constexpr double kFooterTitleSlack = 8;
// Passes of measuring rows sized by their content before a layout settles for the estimates.
constexpr int kMaximumLayoutPasses = 4;
}  // namespace

std::shared_ptr<TableView> TableView::initWithFrame(Rect frame, TableViewStyle style) {
  return std::make_shared<TableView>(frame, style);
}

// Grouped and InsetGrouped both take the grouped background; only Plain takes the system one.
TableView::TableView(Rect frame, TableViewStyle style) : ScrollView(frame), style_(style) {
  setBackgroundColor(style == TableViewStyle::Plain ? Color::systemBackgroundColor() : Color::systemGroupedBackgroundColor());
}

TableView::~TableView() = default;

// Nothing is read from the new source here: the old cells go to the pool, with the delegate told
// each ended displaying, and clearing loaded_ lets the next ensureLoaded run loadFromDataSource.
void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  // Asked again at the next need, as the platform does after a new data source.
  if (loaded_) {
    enqueueAllCells();
    loaded_ = false;
  }
  setNeedsLayout();
}

// The same object becomes the scroll view's delegate too; an expired pointer leaves both empty.
// Only positions are computed again at the next layout: the heights stored at load stay until a
// reload or a change of width.
void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  delegate_ = delegate;
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
  geometryValid_ = false;
  setNeedsLayout();
}

// --- data

void TableView::ensureLoaded() {
  if (!loaded_) loadFromDataSource();
}

// Unlike ensureLoaded this always reads again, even when already loaded.
void TableView::reloadData() { loadFromDataSource(); }

// -1 stands for no answer, so a missing delegate, a none, or any negative height
// (kAutomaticDimension among them) falls back to the defaults. A titled footer whose height
// neither the delegate nor sectionFooterHeight_ fixes grows to its wrapped title, never below the
// default: a grouped footer whose text measures 40.2 high gets ceil(40.2) + 16 = 57 rather than
// 38.
void TableView::readSectionEnds(TableViewDataSource& source, std::size_t index, Section& section) {
  section.header = source.tableViewTitleForHeaderInSection(*this, index);
  section.footer = source.tableViewTitleForFooterInSection(*this, index);
  double header = -1, footer = -1;
  if (auto d = delegate()) {
    header = d->tableViewHeightForHeaderInSection(*this, index).value_or(-1);
    footer = d->tableViewHeightForFooterInSection(*this, index).value_or(-1);
  }
  section.headerHeight = header >= 0 ? header : defaultHeaderHeight(section.header.has_value());
  section.footerHeight = footer >= 0 ? footer : defaultFooterHeight(section.footer.has_value());
  if (footer < 0 && sectionFooterHeight_ < 0 && section.footer)
    section.footerHeight = heightOfSectionFooter(*section.footer, bounds().width(), section.footerHeight);
}

// measured starts as NaN for every row, so rows sized by their content lie at the estimate until
// tileCells builds their cells.
TableView::Section TableView::readSection(TableViewDataSource& source, std::size_t index) {
  Section section;
  section.rows = source.tableViewNumberOfRowsInSection(*this, index);
  readSectionEnds(source, index, section);
  section.heights.resize(section.rows);
  section.measured.assign(section.rows, std::nan(""));
  for (std::size_t row = 0; row < section.rows; ++row) section.heights[row] = heightOfRow({index, row});
  return section;
}

// Everything is dropped before the source is asked, including an open beginUpdates batch and its
// depth. heightsWidth_ is taken now so the next updateGeometry does not read the heights again at
// the same width. With no data source the table counts as loaded with no sections, and the
// presenter still hears a reload.
void TableView::loadFromDataSource() {
  enqueueAllCells();
  selected_.clear();
  pending_ = {};
  updateDepth_ = 0;
  sections_.clear();
  indexTitles_.reset();
  // Loaded from here on: the data source may ask the table about itself while it answers.
  loaded_ = true;
  heightsWidth_ = bounds().width();
  if (auto source = dataSource()) {
    std::size_t count = source->numberOfSectionsInTableView(*this);
    sections_.reserve(count);
    for (std::size_t s = 0; s < count; ++s) sections_.push_back(readSection(*source, s));
    indexTitles_ = source->sectionIndexTitlesForTableView(*this);
  }
  geometryValid_ = false;
  noteRowsChange({true, {}});
  didChange("sectionIndexTitles");
  setNeedsLayout();
}

// Touches only the index titles; without a data source they become none.
void TableView::reloadSectionIndexTitles() {
  auto source = dataSource();
  indexTitles_ = source ? source->sectionIndexTitlesForTableView(*this) : std::nullopt;
  didChange("sectionIndexTitles");
}

std::size_t TableView::numberOfSections() {
  ensureLoaded();
  return sections_.size();
}

std::size_t TableView::numberOfRowsInSection(std::size_t section) {
  ensureLoaded();
  // An out-of-range section answers zero rows rather than raising.
  return section < sections_.size() ? sections_[section].rows : 0;
}

std::optional<std::string> TableView::headerTitleForSection(std::size_t section) {
  ensureLoaded();
  return section < sections_.size() ? sections_[section].header : std::nullopt;
}

std::optional<std::string> TableView::footerTitleForSection(std::size_t section) {
  ensureLoaded();
  return section < sections_.size() ? sections_[section].footer : std::nullopt;
}

const std::optional<std::vector<std::string>>& TableView::sectionIndexTitles() {
  ensureLoaded();
  return indexTitles_;
}

// Checks against the table's own copy of the counts, not the data source, and does not load; a
// path shorter than two indexes is never valid.
bool TableView::validIndexPath(const base::IndexPath& path) const {
  return path.length() >= 2 && path.section() < sections_.size() && path.row() < sections_[path.section()].rows;
}

std::size_t TableView::rowCount() const {
  std::size_t count = 0;
  for (const auto& s : sections_) count += s.rows;
  return count;
}

// --- geometry

double TableView::heightOfRow(const base::IndexPath& path) {
  // The delegate's non-negative answer wins, then a non-negative rowHeight_; otherwise NaN marks
  // the row as sized by its content. With rowHeight_ at kAutomaticDimension and no delegate answer
  // every row gets NaN.
  auto d = delegate();
  if (auto height = d ? d->tableViewHeightForRowAtIndexPath(*this, path) : std::nullopt; height && *height >= 0) return *height;
  return rowHeight_ >= 0 ? rowHeight_ : std::nan("");
}

// Without a data source the section ends keep their old titles and heights; the rows are read
// again either way.
void TableView::readRowHeights() {
  heightsWidth_ = bounds().width();
  // A footer's wrapped title is as high as the new width makes it.
  auto source = dataSource();
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    Section& section = sections_[s];
    if (source) readSectionEnds(*source, s, section);
    for (std::size_t row = 0; row < section.rows; ++row) section.heights[row] = heightOfRow({s, row});
  }
}

// An estimate of zero or below falls back to the cell's default height.
double TableView::estimate() const { return estimatedRowHeight_ > 0 ? estimatedRowHeight_ : TableViewCell::kDefaultRowHeight; }

// Order of preference: the given height, then the measured one, then the estimate.
double TableView::Section::rowHeight(std::size_t row, double estimate) const {
  if (!std::isnan(heights[row])) return heights[row];
  return std::isnan(measured[row]) ? estimate : measured[row];
}

// A fixed sectionHeaderHeight_ applies to every section, titled or not.
double TableView::defaultHeaderHeight(bool titled) const {
  if (sectionHeaderHeight_ >= 0) return sectionHeaderHeight_;
  if (style_ == TableViewStyle::Plain) return titled ? kPlainTitledHeaderHeight : 0;
  return titled ? kGroupedTitledHeaderHeight : kGroupedSectionSpacing;
}

double TableView::defaultFooterHeight(bool titled) const {
  if (sectionFooterHeight_ >= 0) return sectionFooterHeight_;
  if (style_ == TableViewStyle::Plain) return titled ? kPlainTitledHeaderHeight : 0;
  return titled ? kGroupedTitledHeaderHeight : kGroupedSectionSpacing;
}

std::shared_ptr<Font> sectionFooterFont() { return Font::preferredFontForTextStyle(TextStyle::Footnote); }

// Never answers less than least, and answers least without measuring when the insets leave no
// width. For a table 320 wide the text wraps at 320 − 2·kSectionTitleInset − 8.
double heightOfSectionFooter(const std::string& title, double tableWidth, double least) {
  // A little narrower than the title has: the presenter's lines break where these do or sooner.
  double width = tableWidth - 2 * kSectionTitleInset - kFooterTitleSlack;
  if (width <= 0) return least;
  Size text = TextMeasurer::current().sizeOfText(AttributedString(title), *sectionFooterFont(), width, 0,
                                                 LineBreakMode::ByWordWrapping);
  return std::max(least, std::ceil(text.height) + 2 * kFooterTitleMargin);
}

// When setProperty reports no change nothing else happens; otherwise, because heights are stored
// per row at load, a loaded table reloads, losing its cells and selection.
void TableView::setRowHeight(double height) {
  if (!setProperty(rowHeight_, height, "rowHeight")) return;
  if (loaded_) reloadData();
}

// The estimate only stands in for unmeasured rows, so positions are computed again without a
// reload.
void TableView::setEstimatedRowHeight(double height) {
  if (!setProperty(estimatedRowHeight_, height, "estimatedRowHeight")) return;
  geometryValid_ = false;
  setNeedsLayout();
}

void TableView::setSectionHeaderHeight(double height) {
  if (!setProperty(sectionHeaderHeight_, height, "sectionHeaderHeight")) return;
  if (loaded_) reloadData();
}

void TableView::setSectionFooterHeight(double height) {
  if (!setProperty(sectionFooterHeight_, height, "sectionFooterHeight")) return;
  if (loaded_) reloadData();
}

// Sections stack from y = 0 as header, rows, footer. A plain section with a 28 header, rows of 44
// and 44 and no footer gets top 0, rowTops 28 and 72, bottom 116, and the content size becomes
// width × 116.
void TableView::updateGeometry() {
  ensureLoaded();
  double width = bounds().width();
  if (width != geometryWidth_) {
    // Rows sized by their content are measured again at the new width.
    for (auto& section : sections_) std::fill(section.measured.begin(), section.measured.end(), std::nan(""));
  }
  // Heights taken at another width (a table loaded before it was laid out, then placed) are stale.
  if (width != heightsWidth_) readRowHeights();
  geometryWidth_ = width;
  double rowEstimate = estimate();
  double y = 0;
  for (auto& section : sections_) {
    section.top = y;
    y += section.headerHeight;
    section.rowTops.resize(section.rows);
    for (std::size_t r = 0; r < section.rows; ++r) {
      section.rowTops[r] = y;
      y += section.rowHeight(r, rowEstimate);
    }
    y += section.footerHeight;
    section.bottom = y;
  }
  setContentSize({width, y});
  geometryValid_ = true;
}

// Each rect query computes the geometry first when stale; an out-of-range section answers an empty
// rect.
Rect TableView::rectForSection(std::size_t section) {
  if (!geometryValid_) updateGeometry();
  if (section >= sections_.size()) return {};
  const Section& s = sections_[section];
  return Rect::make(0, s.top, bounds().width(), s.bottom - s.top);
}

Rect TableView::rectForHeaderInSection(std::size_t section) {
  if (!geometryValid_) updateGeometry();
  if (section >= sections_.size()) return {};
  return Rect::make(0, sections_[section].top, bounds().width(), sections_[section].headerHeight);
}

Rect TableView::rectForFooterInSection(std::size_t section) {
  if (!geometryValid_) updateGeometry();
  if (section >= sections_.size()) return {};
  const Section& s = sections_[section];
  // The footer is the last footerHeight of the section, measured up from its bottom.
  return Rect::make(0, s.bottom - s.footerHeight, bounds().width(), s.footerHeight);
}

Rect TableView::rectForRowAtIndexPath(const base::IndexPath& path) {
  if (!geometryValid_) updateGeometry();
  if (!validIndexPath(path)) return {};
  const Section& s = sections_[path.section()];
  // An unmeasured row's height is the current estimate, so this rect can change once its cell is
  // built.
  return Rect::make(0, s.rowTops[path.row()], bounds().width(), s.rowHeight(path.row(), estimate()));
}

// Sections wholly above or below the rect, or without rows, are skipped; headers and footers yield
// no paths. Answers in section and row order.
std::vector<base::IndexPath> TableView::indexPathsForRowsInRect(const Rect& rect) {
  if (!geometryValid_) updateGeometry();
  std::vector<base::IndexPath> paths;
  double minY = rect.minY(), maxY = rect.maxY(), rowEstimate = estimate();
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    const Section& section = sections_[s];
    if (section.bottom <= minY || section.top >= maxY || section.rows == 0) continue;
    // The first row that ends below the rectangle's top.
    auto first = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), minY);
    // upper_bound finds the first top past minY; the row before it may still span minY. With
    // rowTops 28 and 72 and minY 50 the search lands on index 1, so the scan starts at row 0,
    // which spans 28–72.
    std::size_t row = first == section.rowTops.begin() ? 0 : static_cast<std::size_t>(first - section.rowTops.begin()) - 1;
    for (; row < section.rows && section.rowTops[row] < maxY; ++row) {
      // Rows ending at or above minY are left out, so a row that only touches the rect's top is
      // not in it.
      if (section.rowTops[row] + section.rowHeight(row, rowEstimate) > minY) paths.push_back({s, row});
    }
  }
  return paths;
}

std::optional<base::IndexPath> TableView::indexPathForRowAtPoint(Point point) {
  // A 1×1 rect at the point; the first hit in index order is the answer.
  auto paths = indexPathsForRowsInRect(Rect::make(point.x, point.y, 1, 1));
  if (paths.empty()) return std::nullopt;
  return paths.front();
}

// --- cells

void TableView::registerCellClass(TableViewCell::Factory factory, const std::string& identifier) {
  // An empty factory unregisters the identifier.
  if (factory) factories_[identifier] = std::move(factory);
  else factories_.erase(identifier);
}

// The pool is shared by every row with the identifier and hands out the cell enqueued last; only
// pooled cells get prepareForReuse, new ones come straight from the factory.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  auto pooled = reusePool_.find(identifier);
  if (pooled != reusePool_.end() && !pooled->second.empty()) {
    auto cell = std::move(pooled->second.back());
    pooled->second.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  auto factory = factories_.find(identifier);
  if (factory == factories_.end()) return nullptr;
  return factory->second(identifier);
}

// The index path is not used; this raises where the plain dequeue would answer none.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                                       const base::IndexPath&) {
  if (auto cell = dequeueReusableCellWithIdentifier(identifier)) return cell;
  throw base::Exception(kInternalInconsistencyException,
                        "unable to dequeue a cell with identifier " + identifier +
                            " - must register a nib or a class for the identifier or connect a prototype cell in a storyboard");
}

// None when there is no data source; a source that answers no cell raises. Editing style and
// reorder control are set on every cell handed out.
std::shared_ptr<TableViewCell> TableView::makeCell(const base::IndexPath& path) {
  auto source = dataSource();
  if (!source) return nullptr;
  auto cell = source->tableViewCellForRowAtIndexPath(*this, path);
  if (!cell)
    throw base::Exception(kInternalInconsistencyException,
                          "UITableView dataSource returned a nil cell for row at index path: " + describeIndexPath(path));
  // The states are set only where they differ, after the data source has filled the cell; an
  // unhighlighted cell hears so, as a freshly shown row does.
  if (cell->isEditing() != editing_) cell->setEditing(editing_, false);
  cell->setEditingStyle(editingStyleForRowAtIndexPath(path));
  cell->setShowsReorderControl(source->tableViewCanMoveRowAtIndexPath(*this, path));
  cell->setHighlighted(false, false);
  bool selected = selected_.count(path) != 0;
  if (cell->isSelected() != selected) cell->setSelected(selected, false);
  return cell;
}

// The delegate hears first; the cell leaves the table only if it is still its subview, and a cell
// without a reuse identifier is not pooled.
void TableView::enqueueCell(const base::IndexPath& path, const std::shared_ptr<TableViewCell>& cell) {
  if (auto d = delegate()) d->tableViewDidEndDisplayingCellForRowAtIndexPath(*this, *cell, path);
  if (cell->superview().get() == this) cell->removeFromSuperview();
  if (!cell->reuseIdentifier().empty()) reusePool_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::enqueueAllCells() {
  // cells_ is emptied before any delegate call, so a delegate that asks for visible cells
  // meanwhile sees none.
  auto cells = std::move(cells_);
  cells_.clear();
  for (const auto& [path, cell] : cells) enqueueCell(path, cell);
}

// Cells of rows now off screen are pooled first, so the rows coming into view can dequeue them.
// bounds() has the scroll offset as its origin.
bool TableView::tileCells() {
  std::vector<base::IndexPath> wanted = indexPathsForRowsInRect(bounds());
  std::set<base::IndexPath> keep(wanted.begin(), wanted.end());
  for (auto it = cells_.begin(); it != cells_.end();) {
    if (keep.count(it->first)) {
      ++it;
      continue;
    }
    auto [path, cell] = *it;
    it = cells_.erase(it);
    enqueueCell(path, cell);
  }
  bool measured = false;
  double width = bounds().width();
  for (const auto& path : wanted) {
    auto found = cells_.find(path);
    std::shared_ptr<TableViewCell> cell;
    if (found != cells_.end()) {
      cell = found->second;
    } else {
      cell = makeCell(path);
      if (!cell) continue;
      cells_[path] = cell;
      addSubview(cell);
      // The delegate hears willDisplay only for a newly built cell, after it was added.
      if (auto d = delegate()) d->tableViewWillDisplayCellForRowAtIndexPath(*this, *cell, path);
    }
    Section& s = sections_[path.section()];
    std::size_t row = path.row();
    // A row sized by its content is measured once, at the table's width with no height limit;
    // updateGeometry clears the measurement when the width changes.
    if (std::isnan(s.heights[row]) && std::isnan(s.measured[row])) {
      s.measured[row] = cell->sizeThatFits({width, 0}).height;
      // Only a difference from the estimate matters, since the tops were laid out with the
      // estimate in its place.
      measured = measured || s.measured[row] != estimate();
    }
    // The tops may still assume estimates; the next pass in layoutSubviews moves the cells after
    // the tops are computed again.
    cell->setFrame(Rect::make(0, s.rowTops[row], width, s.rowHeight(row, estimate())));
  }
  return measured;
}

// tiling_ stops re-entry from cell building or delegate calls. Each pass can measure rows, shift
// the tops and bring new rows on screen: with estimate 44 and a cell measuring 80, the first pass
// reports a change, the second lays out again and tiles. After kMaximumLayoutPasses the loop stops
// even if heights still change, leaving the geometry marked stale.
void TableView::layoutSubviews() {
  ensureLoaded();
  if (tiling_) return;
  tiling_ = true;
  for (int pass = 0; pass < kMaximumLayoutPasses; ++pass) {
    if (!geometryValid_ || geometryWidth_ != bounds().width()) updateGeometry();
    if (!tileCells()) break;
    geometryValid_ = false;
  }
  tiling_ = false;
}

void TableView::setBounds(Rect bounds) {
  // A change of origin is a scroll: rows coming into view need cells.
  bool scrolled = bounds.origin != this->bounds().origin;
  ScrollView::setBounds(bounds);
  if (scrolled) setNeedsLayout();
}

// Laying out first makes cells_ match the current bounds.
std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const base::IndexPath& indexPath) {
  layoutIfNeeded();
  auto found = cells_.find(indexPath);
  return found == cells_.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
  layoutIfNeeded();
  std::vector<std::shared_ptr<TableViewCell>> cells;
  // Listed in the order of the map's keys.
  for (const auto& [path, cell] : cells_) cells.push_back(cell);
  return cells;
}

std::vector<base::IndexPath> TableView::indexPathsForVisibleRows() {
  layoutIfNeeded();
  std::vector<base::IndexPath> paths;
  for (const auto& [path, cell] : cells_) paths.push_back(path);
  return paths;
}

// Compares by identity and does not lay out, so it answers from the last tiling.
std::optional<base::IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
  for (const auto& [path, shown] : cells_)
    if (shown.get() == &cell) return path;
  return std::nullopt;
}

// --- scrolling

void TableView::scrollToRowAtIndexPath(const base::IndexPath& indexPath, TableViewScrollPosition position, bool animated) {
  ensureLoaded();
  // The message guards against paths too short to have a section or a row.
  if (!validIndexPath(indexPath)) {
    std::size_t section = indexPath.length() ? indexPath.section() : 0;
    throw base::Exception("NSRangeException", "Attempted to scroll the table view to an out-of-bounds row (" +
                                                  std::to_string(indexPath.length() > 1 ? indexPath.row() : 0) +
                                                  ") when there are only " + std::to_string(numberOfRowsInSection(section)) +
                                                  " rows in section " + std::to_string(section) + ".");
  }
  Rect row = rectForRowAtIndexPath(indexPath);
  double height = bounds().height(), y = contentOffset().y;
  // None scrolls only as far as needed to bring the whole row into view, and not at all when it
  // already is. With a view 400 high, Middle puts a row spanning 200–244 at y = 222 − 200 = 22.
  switch (position) {
    case TableViewScrollPosition::Top: y = row.minY(); break;
    case TableViewScrollPosition::Middle: y = row.midY() - height / 2; break;
    case TableViewScrollPosition::Bottom: y = row.maxY() - height; break;
    case TableViewScrollPosition::None:
      if (row.minY() < y) y = row.minY();
      else if (row.maxY() > y + height) y = row.maxY() - height;
      break;
  }
  EdgeInsets inset = contentInset();
  // The top limit is never below the bottom one, so content shorter than the view pins the offset
  // at −inset.top: height 400, content 300, no insets gives highest = max(0, −100) = 0.
  double lowest = -inset.top, highest = std::max(lowest, contentSize().height + inset.bottom - height);
  setContentOffset({contentOffset().x, std::clamp(y, lowest, highest)}, animated);
}

}  // namespace ui
