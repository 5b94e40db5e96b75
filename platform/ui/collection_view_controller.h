#pragma once
// A screen whose view is a collection view on a given layout, with itself as the collection view's
// data source and delegate (no items until a subclass says otherwise).
#include <memory>

#include "platform/ui/collection_view.h"
#include "platform/ui/view_controller.h"

namespace ui {

class CollectionViewController : public ViewController, public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  static std::shared_ptr<CollectionViewController> initWithCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);
  explicit CollectionViewController(std::shared_ptr<CollectionViewLayout> layout) : layout_(std::move(layout)) {}
  std::string className() const override { return "UICollectionViewController"; }

  // Loads the view.
  std::shared_ptr<CollectionView> collectionView();
  const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return layout_; }

  void loadView() override;

  std::size_t collectionViewNumberOfItemsInSection(CollectionView&, std::size_t) override { return 0; }
  std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView&, const base::IndexPath&) override {
    return nullptr;
  }

 private:
  std::shared_ptr<CollectionViewLayout> layout_;
};

}  // namespace ui
