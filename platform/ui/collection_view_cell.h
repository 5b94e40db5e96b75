#pragma once
// One item of a collection view: a content view for what it shows, optional background views, and
// the selected and highlighted states the collection view sets. Cells are reused: one that scrolls
// out waits under its reuse identifier and is prepared again for the next item.
#include <memory>
#include <string>

#include "platform/ui/view.h"

namespace ui {

class CollectionViewCell : public View {
 public:
  explicit CollectionViewCell(Rect frame = {});
  std::string className() const override { return "UICollectionViewCell"; }

  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  // Behind the content view, filling the cell.
  void setBackgroundView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
  // Above the background view, shown while the cell is selected or highlighted.
  void setSelectedBackgroundView(std::shared_ptr<View> view);

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  // Called when the cell is taken for another item.
  virtual void prepareForReuse();

  void layoutSubviews() override;

 private:
  friend class CollectionView;
  void updateSelectedBackground();

  std::shared_ptr<View> contentView_, backgroundView_, selectedBackgroundView_;
  bool selected_ = false, highlighted_ = false;
  std::string reuseIdentifier_;
};

}  // namespace ui
