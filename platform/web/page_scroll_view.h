#pragma once
// The scroll view model of a web view: program moves go to the page, page moves come back as scrolls,
// and scrolls the page received at its top or bottom edge pull it past that edge (virtual overscroll).
#include <functional>

#include "platform/ui/scroll_view.h"
#include "platform/ui/virtual_overscroll.h"

namespace web {

class PageScrollView : public ui::ScrollView {
 public:
  explicit PageScrollView(std::function<void(ui::Point)> scrollPage);
  std::string className() const override { return "WKScrollView"; }

  void setBounds(ui::Rect bounds) override;
  // The page scrolled by itself (or was laid out again): update the model and tell the delegate. While
  // the user drags or the content decelerates, the model's offset is theirs and only the size follows.
  void pageDidScroll(ui::Point offset, ui::Size contentSize);
  // No page yet: nothing to scroll, at the top, no pull under way.
  void startAfresh();

  ui::VirtualOverscroll& overscroll() { return overscroll_; }

 private:
  std::function<void(ui::Point)> scrollPage_;
  bool followingPage_ = false;
  ui::VirtualOverscroll overscroll_{*this};
};

}  // namespace web
