/*
 * A scroll view that shows a data source's items as cells placed by a layout object, and creates
 * only the cells whose frames fall in the visible bounds. Item counts are asked of the data source
 * once and cached until reloadData. layoutSubviews prepares the layout when it was invalidated or
 * the size changed, puts cells that left the view into per-identifier queues, and asks the data
 * source for the cells that came into view. Selection is a set of index paths kept apart from the
 * cells and copied onto each cell as it appears. Touches highlight the item under the finger and
 * select it when the touch is lifted over that same item, asking the delegate at each step.
 */
#include "platform/ui/collection_view.h"

#include <utility>

#include "platform/base/error.h"

namespace ui {

std::shared_ptr<CollectionView> CollectionView::initWithFrameCollectionViewLayout(Rect frame,
                                                                                 std::shared_ptr<CollectionViewLayout> layout) {
  // The layout is set only after make_shared returns, so that setCollectionViewLayout can hand the
  // layout a shared pointer to this view.
  auto view = std::make_shared<CollectionView>(frame, nullptr);
  view->setCollectionViewLayout(std::move(layout));
  return view;
}

CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout) : ScrollView(frame) {
  // The layout learns of its collection view once this view is owned (setCollectionViewLayout).
  layout_ = std::move(layout);
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
  // The old layout forgets this view only while it still points here, so a layout already given to
  // another collection view keeps that link.
  if (layout_ && layout_ != layout && layout_->collectionView().get() == this) layout_->collectionView_.reset();
  layout_ = std::move(layout);
  if (layout_) layout_->collectionView_ = sharedAs<CollectionView>();
  didChange("collectionViewLayout");
  // Marks the layout invalid so that the next layout pass prepares the new layout.
  invalidateLayout();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  // A new source drops the cached counts, the selection and the visible cells.
  reloadData();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
  ScrollView::setDelegate(delegate);
  collectionDelegate_ = std::move(delegate);
}

void CollectionView::registerClassForCellWithReuseIdentifier(CellFactory factory, const std::string& identifier) {
  // A later registration for the same identifier replaces the earlier factory.
  factories_[identifier] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifierForIndexPath(
    const std::string& identifier, const base::IndexPath& path) {
  auto& waiting = reusable_[identifier];
  // Waiting cells are reused last in, first out and get prepareForReuse; a cell fresh from the
  // factory does not.
  if (!waiting.empty()) {
    auto cell = std::move(waiting.back());
    waiting.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  auto factory = factories_.find(identifier);
  if (factory == factories_.end() || !factory->second) {
    throw base::Exception("NSInternalInconsistencyException",
                          "could not dequeue a view of kind: UICollectionElementKindCell with identifier " + identifier +
                              " - must register a nib or a class for the identifier");
  }
  auto cell = factory->second();
  // The identifier lets recycle queue the cell again; a cell without one is simply dropped when it
  // leaves view.
  if (cell) cell->reuseIdentifier_ = identifier;
  return cell;
}

void CollectionView::reloadData() {
  counts_.reset();
  selected_.clear();
  pressed_.reset();
  // Every visible cell goes back to its queue, so the next layout asks the data source afresh for
  // each item in view.
  for (const auto& [path, cell] : std::map(visible_)) recycle(cell);
  visible_.clear();
  invalidateLayout();
}

void CollectionView::loadCountsIfNeeded() {
  if (counts_) return;
  // Emplacing before asking the source marks the counts as loaded even without a data source,
  // which gives zero sections until the next reloadData.
  counts_.emplace();
  auto source = dataSource();
  if (!source) return;
  for (std::size_t section = 0, sections = source->numberOfSectionsInCollectionView(*this); section < sections; ++section) {
    counts_->push_back(source->collectionViewNumberOfItemsInSection(*this, section));
  }
}

std::size_t CollectionView::numberOfSections() {
  loadCountsIfNeeded();
  return counts_->size();
}

std::size_t CollectionView::numberOfItemsInSection(std::size_t section) {
  loadCountsIfNeeded();
  // A section past the end answers 0 items.
  return section < counts_->size() ? (*counts_)[section] : 0;
}

void CollectionView::invalidateLayout() {
  layoutValid_ = false;
  setNeedsLayout();
}

void CollectionView::setBounds(Rect bounds) {
  // Only a change of origin forces layout here; layoutSubviews catches a size change by comparing
  // it with preparedSize_.
  bool moved = !(bounds.origin == this->bounds().origin);
  ScrollView::setBounds(bounds);
  // Scrolling brings other items into view.
  if (moved) setNeedsLayout();
}

void CollectionView::recycle(const std::shared_ptr<CollectionViewCell>& cell) {
  cell->removeFromSuperview();
  if (!cell->reuseIdentifier().empty()) reusable_[cell->reuseIdentifier()].push_back(cell);
}

void CollectionView::layoutSubviews() {
  ScrollView::layoutSubviews();
  loadCountsIfNeeded();
  if (!layout_) return;
  // Links the layout back to this view if the link points elsewhere or has expired.
  if (layout_->collectionView().get() != this) layout_->collectionView_ = sharedAs<CollectionView>();
  // The layout is prepared only after an invalidation or a size change; plain scrolling reuses the
  // prepared layout and only asks for the attributes in the new bounds.
  if (!layoutValid_ || !(preparedSize_ == bounds().size)) {
    layout_->prepareLayout();
    layoutValid_ = true;
    preparedSize_ = bounds().size;
    setContentSize(layout_->collectionViewContentSize());
  }
  auto inView = layout_->layoutAttributesForElementsInRect(bounds());
  // Cells that left the view wait for the items that came into it.
  std::set<base::IndexPath> paths;
  for (const auto& attributes : inView) paths.insert(attributes.indexPath);
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (paths.count(it->first)) {
      ++it;
      continue;
    }
    recycle(it->second);
    it = visible_.erase(it);
  }
  auto source = dataSource();
  for (const auto& attributes : inView) {
    // operator[] inserts an empty slot for a new path; if the source gives no cell, the slot is
    // erased so that visible_ holds only real cells.
    auto& cell = visible_[attributes.indexPath];
    if (!cell && source) cell = source->collectionViewCellForItemAtIndexPath(*this, attributes.indexPath);
    if (!cell) {
      visible_.erase(attributes.indexPath);
      continue;
    }
    if (cell->superview().get() != this) addSubview(cell);
    cell->setFrame(attributes.frame);
    // Selection is copied on every pass, so a reused cell shows the state of its new item.
    cell->setSelected(selected_.count(attributes.indexPath) != 0);
  }
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const base::IndexPath& path) const {
  auto it = visible_.find(path);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
  std::vector<std::shared_ptr<CollectionViewCell>> cells;
  for (const auto& [path, cell] : visible_) cells.push_back(cell);
  return cells;
}

std::vector<base::IndexPath> CollectionView::indexPathsForVisibleItems() const {
  std::vector<base::IndexPath> paths;
  for (const auto& [path, cell] : visible_) paths.push_back(path);
  return paths;
}

std::optional<base::IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
  for (const auto& [path, shown] : visible_) {
    if (shown.get() == &cell) return path;
  }
  return std::nullopt;
}

std::optional<base::IndexPath> CollectionView::indexPathForItemAtPoint(Point point) const {
  if (!layout_) return std::nullopt;
  // Queries a 1x1 rect at the point; where frames overlap, the first attributes that contain the
  // point win.
  for (const auto& attributes : layout_->layoutAttributesForElementsInRect(Rect::make(point.x, point.y, 1, 1))) {
    if (attributes.frame.contains(point)) return attributes.indexPath;
  }
  return std::nullopt;
}

void CollectionView::selectItemAtIndexPath(const base::IndexPath& path, bool animated) {
  if (!allowsMultipleSelection_) {
    // Iterates over a copy because deselectItemAtIndexPath erases from selected_.
    for (const auto& other : std::set(selected_)) {
      if (other != path) deselectItemAtIndexPath(other, animated);
    }
  }
  selected_.insert(path);
  if (auto cell = cellForItemAtIndexPath(path)) cell->setSelected(true);
  didChange("indexPathsForSelectedItems");
}

void CollectionView::deselectItemAtIndexPath(const base::IndexPath& path, bool animated) {
  // Deselecting a path that is not selected does nothing and reports no change.
  if (!selected_.erase(path)) return;
  if (auto cell = cellForItemAtIndexPath(path)) cell->setSelected(false);
  didChange("indexPathsForSelectedItems");
}

// --- the user's taps

void CollectionView::touchesBegan(const Touch& touch) {
  // Any earlier press is cleared first, so at most one item is highlighted.
  unhighlightPressed();
  if (!allowsSelection_) return;
  auto path = indexPathForItemAtPoint(touch.locationInView(*this));
  if (!path) return;
  auto delegate = collectionDelegate();
  // When the delegate refuses the highlight, pressed_ stays empty and lifting the touch selects
  // nothing.
  if (delegate && !delegate->collectionViewShouldHighlightItemAtIndexPath(*this, *path)) return;
  pressed_ = path;
  if (auto cell = cellForItemAtIndexPath(*path)) cell->setHighlighted(true);
  if (delegate) delegate->collectionViewDidHighlightItemAtIndexPath(*this, *path);
}

void CollectionView::touchesMoved(const Touch& touch) {
  // Moving off the item ends the press; moving back over it does not restore the highlight.
  if (pressed_ && indexPathForItemAtPoint(touch.locationInView(*this)) != pressed_) unhighlightPressed();
}

void CollectionView::touchesEnded(const Touch& touch) {
  auto path = pressed_;
  unhighlightPressed();
  // Selects only when the touch ends over the item it began on.
  if (path && indexPathForItemAtPoint(touch.locationInView(*this)) == path) selectByUser(*path);
}

void CollectionView::touchesCancelled(const Touch&) { unhighlightPressed(); }

void CollectionView::unhighlightPressed() {
  // pressed_ is cleared before the cell and the delegate hear of it, so a second call does
  // nothing.
  auto path = std::exchange(pressed_, std::nullopt);
  if (!path) return;
  if (auto cell = cellForItemAtIndexPath(*path)) cell->setHighlighted(false);
  if (auto delegate = collectionDelegate()) delegate->collectionViewDidUnhighlightItemAtIndexPath(*this, *path);
}

void CollectionView::selectByUser(const base::IndexPath& path) {
  auto delegate = collectionDelegate();
  // With multiple selection, a tap on a selected item deselects it, after the delegate agrees.
  if (allowsMultipleSelection_ && selected_.count(path)) {
    if (delegate && !delegate->collectionViewShouldDeselectItemAtIndexPath(*this, path)) return;
    deselectItemAtIndexPath(path, true);
    if (delegate) delegate->collectionViewDidDeselectItemAtIndexPath(*this, path);
    return;
  }
  if (delegate && !delegate->collectionViewShouldSelectItemAtIndexPath(*this, path)) return;
  // The items that single selection will drop are gathered first, because selectItemAtIndexPath
  // deselects them without telling the delegate. Example: with A selected, a tap on B deselects A
  // and selects B, and the delegate hears of A's deselection before B's selection.
  std::vector<base::IndexPath> dropped;
  if (!allowsMultipleSelection_) {
    for (const auto& other : selected_) {
      if (other != path) dropped.push_back(other);
    }
  }
  selectItemAtIndexPath(path, true);
  if (delegate) {
    for (const auto& other : dropped) delegate->collectionViewDidDeselectItemAtIndexPath(*this, other);
    delegate->collectionViewDidSelectItemAtIndexPath(*this, path);
  }
}

}  // namespace ui
