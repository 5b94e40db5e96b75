/*
 * Builds a controller whose collection view, made when the view loads, takes the controller as
 * both its data source and delegate. The collection view holds them through weak pointers, so it
 * does not keep the controller alive.
 */
#include "platform/ui/collection_view_controller.h"

namespace ui {

std::shared_ptr<CollectionViewController> CollectionViewController::initWithCollectionViewLayout(
    std::shared_ptr<CollectionViewLayout> layout) {
  return std::make_shared<CollectionViewController>(std::move(layout));
}

std::shared_ptr<CollectionView> CollectionViewController::collectionView() {
  return std::static_pointer_cast<CollectionView>(view());
}

void CollectionViewController::loadView() {
  // An empty frame, sharing the controller's layout object.
  auto collection = CollectionView::initWithFrameCollectionViewLayout({}, layout_);
  auto self = sharedAs<CollectionViewController>();
  // The controller is held as a shared pointer here so it can be cast to each base and passed as a
  // weak reference.
  collection->setDataSource(std::static_pointer_cast<CollectionViewDataSource>(self));
  collection->setDelegate(std::static_pointer_cast<CollectionViewDelegate>(self));
  setView(collection);
}

}  // namespace ui
