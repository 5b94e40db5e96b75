#pragma once
// The scroll view model of a web view: program moves go to the page, page moves come back as scrolls.
#include <functional>

#include "platform/ui/scroll_view.h"

namespace web {

class PageScrollView : public ui::ScrollView {
 public:
  explicit PageScrollView(std::function<void(ui::Point)> scrollPage) : scrollPage_(std::move(scrollPage)) {}

  void setBounds(ui::Rect bounds) override;
  // The page scrolled by itself (or was laid out again): update the model and tell the delegate.
  void pageDidScroll(ui::Point offset, ui::Size contentSize);

 private:
  std::function<void(ui::Point)> scrollPage_;
  bool followingPage_ = false;
};

}  // namespace web
