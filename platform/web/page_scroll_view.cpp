#include "platform/web/page_scroll_view.h"

namespace web {

PageScrollView::PageScrollView(std::function<void(ui::Point)> scrollPage) : scrollPage_(std::move(scrollPage)) {
  // A page can be pulled past its edges however short it is.
  setAlwaysBounceVertical(true);
}

void PageScrollView::setBounds(ui::Rect bounds) {
  bool moved = !(bounds.origin == contentOffset());
  ui::ScrollView::setBounds(bounds);
  // A pull past an edge and its bounce back are the model's alone: the page rests on that edge.
  bool pastEdge = overscroll_.isPulling() || isDecelerating();
  if (moved && !followingPage_ && !pastEdge && scrollPage_) scrollPage_(bounds.origin);
}

void PageScrollView::pageDidScroll(ui::Point offset, ui::Size contentSize) {
  followingPage_ = true;
  bool resized = !(contentSize == this->contentSize());
  setContentSize(contentSize);
  if (!isDragging() && !isDecelerating() && !(offset == contentOffset())) {
    scrollTo(offset);
  } else if (resized) {
    // The place in the content moved with its size, though the offset did not.
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
  }
  followingPage_ = false;
}

void PageScrollView::startAfresh() {
  followingPage_ = true;  // the page goes: nothing to scroll there
  setContentSize({});
  setContentOffset({-contentInset().left, -contentInset().top}, false);
  followingPage_ = false;
}

}  // namespace web
