// The reading screen's highlights, notes and bookmarks on the page: drawn when a page has loaded,
// their margin marks kept beside the page as its content changes size. Until they are built, the
// page shows none and the screen only keeps the content size it saw last.
#include "reader/chm_page_view_controller.h"

void CHMPageViewController::contentSizeDidChange() {
  if (chmWebView_) curContentSize_ = chmWebView_->scrollView()->contentSize();
}

void CHMPageViewController::removeMarginMarks() {}

void CHMPageViewController::showAnnotationsOfShownPage() {}

void CHMPageViewController::showBookmarkMarksOfShownPage() {}
