// The look-up sheet's "Search Whole Document": the reading panels' whole-book search started on the
// text. Until the panels are built, it does nothing.
#include "reader/chm_page_view_controller.h"

void CHMPageViewController::searchWholeDocumentForText(const std::string&) {}
