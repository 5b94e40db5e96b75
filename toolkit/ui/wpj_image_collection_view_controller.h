#pragma once
// The gallery: a grid of thumbnails in one section with a share button. Selecting a thumbnail goes to
// a handler; sharing offers the data source's full-size pictures (the thumbnails without one).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/collection_view_controller.h"
#include "platform/ui/image.h"
#include "toolkit/ui/wpj_collection_view_flow_layout.h"
#include "toolkit/ui/wpj_image_viewer_data_source.h"

class WPJImageCollectionViewController : public ui::CollectionViewController {
 public:
  static constexpr const char* kReuseIdentifier = "lbCollectionViewCellID";
  using LayoutAttributes = std::map<std::string, ui::CollectionViewFlowLayout::Value>;
  using SelectionHandler = std::function<void(WPJImageCollectionViewController&, const base::IndexPath&)>;

  // The layout's properties are set from the attributes by key ("itemSize", "sectionInset",
  // "minimumInteritemSpacing", "minimumLineSpacing").
  static std::shared_ptr<WPJImageCollectionViewController> initWithImagesLayoutAttributes(
      std::vector<std::shared_ptr<ui::Image>> images, const LayoutAttributes& attributes);
  WPJImageCollectionViewController(std::vector<std::shared_ptr<ui::Image>> images,
                                   std::shared_ptr<WPJCollectionViewFlowLayout> layout);
  std::string className() const override { return "WPJImageCollectionViewController"; }

  const std::vector<std::shared_ptr<ui::Image>>& images() const { return images_; }
  const SelectionHandler& didSelectItemHandler() const { return didSelectItemHandler_; }
  void setDidSelectItemHandler(SelectionHandler handler) { didSelectItemHandler_ = std::move(handler); }
  std::shared_ptr<WPJImageViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<WPJImageViewControllerDataSource> dataSource) { dataSource_ = std::move(dataSource); }

  void share(const std::shared_ptr<ui::ModelObject>& sender);

  void viewDidLoad() override;
  // Shown other than in a popover, the gallery gets a Close item.
  void viewWillAppear(bool animated) override;

  std::size_t collectionViewNumberOfItemsInSection(ui::CollectionView&, std::size_t) override { return images_.size(); }
  std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(ui::CollectionView& view,
                                                                               const base::IndexPath& path) override;
  void collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const base::IndexPath& path) override;

 private:
  std::vector<std::shared_ptr<ui::Image>> images_;
  SelectionHandler didSelectItemHandler_;
  std::weak_ptr<WPJImageViewControllerDataSource> dataSource_;
};
