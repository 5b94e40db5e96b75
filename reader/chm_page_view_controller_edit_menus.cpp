// The reading screen's edit menus: the selection menu, the highlight menu and the colour picker of
// its own menu manager. Until they are built, the screen only loads its view where the manager would
// be made, and a tapped highlight opens no menu.
#include "reader/chm_page_view_controller.h"

void CHMPageViewController::makeMenuManager() { loadViewIfNeeded(); }

void CHMPageViewController::showMenuForCurrentAnnotation() {}
