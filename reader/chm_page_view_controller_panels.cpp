// The reading screen's panels and actions: contents, search, reading options, more actions and the
// image gallery, and finding a search hit in the page. Until they are built, their controls do nothing.
#include "reader/chm_page_view_controller.h"

void CHMPageViewController::openTOC(const std::shared_ptr<ui::ModelObject>&) {}

void CHMPageViewController::search(const std::shared_ptr<ui::ModelObject>&) {}

void CHMPageViewController::showReadingOptions(const std::shared_ptr<ui::ModelObject>&) {}

void CHMPageViewController::showMoreActions(const std::shared_ptr<ui::ModelObject>&) {}

void CHMPageViewController::showSearchTextJumpToIndex(const std::string&, std::int64_t) {}
