/*
 * Runs the gallery grid. A factory copies key–value attributes onto a new flow layout, and the
 * count and cells come from the images vector. Taps go to the optional selection handler, and the
 * share action gathers pictures for the share sheet.
 */
#include "toolkit/ui/wpj_image_collection_view_controller.h"

#include "platform/ui/bar_button_item.h"
#include "platform/ui/navigation_item.h"
#include "toolkit/ui/view_controller_extensions.h"
#include "toolkit/ui/wpj_image_collection_view_cell.h"
#include "toolkit/ui/wpj_share.h"

std::shared_ptr<WPJImageCollectionViewController> WPJImageCollectionViewController::initWithImagesLayoutAttributes(
    std::vector<std::shared_ptr<ui::Image>> images, const LayoutAttributes& attributes) {
  auto layout = std::make_shared<WPJCollectionViewFlowLayout>();
  // Applied in the map's key order; an empty map leaves the layout as constructed.
  for (const auto& [key, value] : attributes) layout->setValueForKey(key, value);
  return std::make_shared<WPJImageCollectionViewController>(std::move(images), std::move(layout));
}

WPJImageCollectionViewController::WPJImageCollectionViewController(std::vector<std::shared_ptr<ui::Image>> images,
                                                                   std::shared_ptr<WPJCollectionViewFlowLayout> layout)
    : CollectionViewController(std::move(layout)), images_(std::move(images)) {}

void WPJImageCollectionViewController::viewDidLoad() {
  auto collection = collectionView();
  collection->setAlwaysBounceVertical(true);
  // Cells for kReuseIdentifier come from this factory, which is what lets the dequeue below cast
  // them to WPJImageCollectionViewCell.
  collection->registerClassForCellWithReuseIdentifier([] { return std::make_shared<WPJImageCollectionViewCell>(); },
                                                      kReuseIdentifier);
  navigationItem()->setTitle(title());
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::initWithBarButtonSystemItem(
      ui::BarButtonSystemItem::Action,
      ui::TargetAction::member(sharedAs<WPJImageCollectionViewController>(), &WPJImageCollectionViewController::share)));
}

void WPJImageCollectionViewController::viewWillAppear(bool animated) {
  CollectionViewController::viewWillAppear(animated);
  std::weak_ptr<WPJImageCollectionViewController> weak = sharedAs<WPJImageCollectionViewController>();
  // The callback holds the controller weakly so the close item does not keep it alive; a tap after
  // the controller is gone does nothing.
  wpj_updateCloseItem(sharedAs<ui::ViewController>(), ui::TargetAction::callback([weak](const auto&) {
                        if (auto self = weak.lock()) self->dismiss(true);
                      }));
}

std::shared_ptr<ui::CollectionViewCell> WPJImageCollectionViewController::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const base::IndexPath& path) {
  auto cell = std::static_pointer_cast<WPJImageCollectionViewCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(kReuseIdentifier, path));
  // A row past the end of images_ gets no image instead of reading out of range, e.g. row 5 with 5
  // images shows an empty thumbnail.
  cell->imageView()->setImage(path.row() < images_.size() ? images_[path.row()] : nullptr);
  return cell;
}

void WPJImageCollectionViewController::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const base::IndexPath& path) {
  if (didSelectItemHandler_) didSelectItemHandler_(*this, path);
}

void WPJImageCollectionViewController::share(const std::shared_ptr<ui::ModelObject>& sender) {
  std::vector<ui::ActivityItem> items;
  // With a data source, it is asked once per index from 0 to images_.size()-1 with no viewer, and
  // any null answer is skipped. Without a data source, the thumbnails themselves are shared, nulls
  // skipped.
  if (auto source = dataSource()) {
    for (std::uint64_t index = 0; index < images_.size(); ++index) {
      if (auto image = source->imageViewControllerImageForIndex(nullptr, index)) items.emplace_back(image);
    }
  } else {
    for (const auto& image : images_) {
      if (image) items.emplace_back(image);
    }
  }
  wpj_presentShareSheet(sharedAs<ui::ViewController>(), std::move(items), sender);
}
