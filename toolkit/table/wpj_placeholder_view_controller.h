#pragma once
// The empty-state screen that list screens show while they have no rows: a picture, a title and a
// description, stacked and centred; or only a large spinning activity indicator.
#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/stack_view.h"
#include "platform/ui/view_controller.h"

class WPJPlaceholderViewController : public ui::ViewController {
 public:
  static std::shared_ptr<WPJPlaceholderViewController> init() { return std::make_shared<WPJPlaceholderViewController>(); }
  std::string className() const override { return "WPJPlaceholderViewController"; }

  // Each made on first use.
  const std::shared_ptr<ui::ImageView>& imageView();
  // Its text is the controller's title at the time it is made.
  const std::shared_ptr<ui::Label>& titleLabel();
  const std::shared_ptr<ui::Label>& descriptionLabel();
  // Held only; never placed in the view.
  const std::shared_ptr<ui::Button>& button() const { return button_; }
  void setButton(std::shared_ptr<ui::Button> button) { button_ = std::move(button); }

  bool showsActivityIndicatorViewOnly() const { return showsActivityIndicatorViewOnly_; }
  // Raises NSInternalInconsistencyException once the view is loaded.
  void setShowsActivityIndicatorViewOnly(bool only);

  void loadView() override;
  void viewDidLayoutSubviews() override;

  static constexpr double kStackSpacing = 12;
  static constexpr double kGapHeight = 24;

 private:
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<ui::Label> titleLabel_, descriptionLabel_;
  std::shared_ptr<ui::Button> button_;
  std::shared_ptr<ui::View> centred_;  // the stack, or the spinner
  bool showsActivityIndicatorViewOnly_ = false;
};
