#include "platform/web/page_scroll_view.h"

namespace web {

void PageScrollView::setBounds(ui::Rect bounds) {
  bool moved = !(bounds.origin == contentOffset());
  ui::ScrollView::setBounds(bounds);
  if (moved && !followingPage_ && scrollPage_) scrollPage_(bounds.origin);
}

void PageScrollView::pageDidScroll(ui::Point offset, ui::Size contentSize) {
  followingPage_ = true;
  setContentSize(contentSize);
  if (!(offset == contentOffset())) scrollTo(offset);
  followingPage_ = false;
}

}  // namespace web
