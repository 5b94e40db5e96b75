#pragma once
// A scrolling grid of items in sections, placed by a layout: cells are asked of the data source for
// the items in view only and reused as they scroll out; a tap highlights an item while the finger is
// down and selects it when it lifts (one item at a time, or several), telling the delegate.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/index_path.h"
#include "platform/ui/collection_view_cell.h"
#include "platform/ui/collection_view_layout.h"
#include "platform/ui/scroll_view.h"

namespace ui {

class CollectionView;

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual std::size_t numberOfSectionsInCollectionView(CollectionView&) { return 1; }
  virtual std::size_t collectionViewNumberOfItemsInSection(CollectionView&, std::size_t section) = 0;
  // A cell from dequeueReusableCellWithReuseIdentifierForIndexPath, filled for the item.
  virtual std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView&,
                                                                                   const base::IndexPath& path) = 0;
};

class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  virtual bool collectionViewShouldHighlightItemAtIndexPath(CollectionView&, const base::IndexPath&) { return true; }
  virtual void collectionViewDidHighlightItemAtIndexPath(CollectionView&, const base::IndexPath&) {}
  virtual void collectionViewDidUnhighlightItemAtIndexPath(CollectionView&, const base::IndexPath&) {}
  virtual bool collectionViewShouldSelectItemAtIndexPath(CollectionView&, const base::IndexPath&) { return true; }
  virtual void collectionViewDidSelectItemAtIndexPath(CollectionView&, const base::IndexPath&) {}
  virtual bool collectionViewShouldDeselectItemAtIndexPath(CollectionView&, const base::IndexPath&) { return true; }
  virtual void collectionViewDidDeselectItemAtIndexPath(CollectionView&, const base::IndexPath&) {}
};

class CollectionView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;

  static std::shared_ptr<CollectionView> initWithFrameCollectionViewLayout(Rect frame,
                                                                          std::shared_ptr<CollectionViewLayout> layout);
  CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout);
  std::string className() const override { return "UICollectionView"; }

  const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return layout_; }
  void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);

  std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
  // Also the scroll view's delegate.
  std::shared_ptr<CollectionViewDelegate> collectionDelegate() const { return collectionDelegate_.lock(); }
  void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);

  void registerClassForCellWithReuseIdentifier(CellFactory factory, const std::string& identifier);
  // A waiting cell of the identifier, prepared for reuse, or a new one; an identifier never registered
  // is a programming error (NSInternalInconsistencyException).
  std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifierForIndexPath(const std::string& identifier,
                                                                                         const base::IndexPath& path);

  // Asks the data source again at the next layout; the selection is cleared.
  void reloadData();
  std::size_t numberOfSections();
  std::size_t numberOfItemsInSection(std::size_t section);

  // The cells shown now (after the layout pass).
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const base::IndexPath& path) const;
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
  std::vector<base::IndexPath> indexPathsForVisibleItems() const;
  std::optional<base::IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
  // The item under a point of the content; none between items.
  std::optional<base::IndexPath> indexPathForItemAtPoint(Point point) const;

  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
  std::vector<base::IndexPath> indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }
  // The program's selection: the delegate hears nothing.
  void selectItemAtIndexPath(const base::IndexPath& path, bool animated);
  void deselectItemAtIndexPath(const base::IndexPath& path, bool animated);

  // The layout is prepared again at the next layout pass.
  void invalidateLayout();

  void setBounds(Rect bounds) override;
  void layoutSubviews() override;
  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;

 private:
  void loadCountsIfNeeded();
  void recycle(const std::shared_ptr<CollectionViewCell>& cell);
  void unhighlightPressed();
  void selectByUser(const base::IndexPath& path);

  std::shared_ptr<CollectionViewLayout> layout_;
  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> collectionDelegate_;
  std::map<std::string, CellFactory> factories_;
  std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> reusable_;
  std::map<base::IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
  std::optional<std::vector<std::size_t>> counts_;
  bool layoutValid_ = false;
  Size preparedSize_;
  bool allowsSelection_ = true, allowsMultipleSelection_ = false;
  std::set<base::IndexPath> selected_;
  std::optional<base::IndexPath> pressed_;
};

}  // namespace ui
