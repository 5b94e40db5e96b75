// The reading screen's edit menus: its own menu manager presents the highlight menu and the colour
// picker (the page web view takes the selection menu from a manager of its own).
#include "reader/chm_menu_manager.h"
#include "reader/chm_page_view_controller.h"

void CHMPageViewController::makeMenuManager() {
  loadViewIfNeeded();
  menuManager_ = CHMMenuManager::initWithController(sharedAs<CHMPageViewController>());
}

void CHMPageViewController::showMenuForCurrentAnnotation() {
  if (menuManager_) menuManager_->showMenuForCurrentAnnotation();
}

void CHMPageViewController::showColorPickerMenuForCurrentAnnotation() {
  if (menuManager_) menuManager_->showColorPickerMenuForCurrentAnnotation();
}
