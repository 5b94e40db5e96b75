// The library screen's actions and menus. The collection screen opens from the title and, in move
// mode, from the editing toolbar; the add and More menus, the rows' edit menu, deleting and sharing
// come with the library's actions and do nothing yet.
#include "filelib/wpjfm_file_list_controller.h"

#include "filelib/wpjfm_collection_list_controller.h"
#include "filelib/wpjfm_presentation.h"

namespace {

void presentCollectionScreen(const std::shared_ptr<WPJFMFileListController>& list,
                             std::vector<std::shared_ptr<WPJFMFile>> filesToMove) {
  auto screen = WPJFMCollectionListController::init();
  screen->setFilesToMove(std::move(filesToMove));
  screen->setFileListController(list);
  auto navigation = WPJFMPresentInNavigationController(list, screen, true);
  navigation->setToolbarHidden(false);
}

}  // namespace

void WPJFMFileListController::presentCollections(const std::shared_ptr<ui::ModelObject>&) {
  presentCollectionScreen(sharedAs<WPJFMFileListController>(), {});
}

void WPJFMFileListController::organizeFilesWithSenderOrFiles(const std::shared_ptr<ui::ModelObject>&,
                                                             std::optional<std::vector<std::shared_ptr<WPJFMFile>>> files) {
  presentCollectionScreen(sharedAs<WPJFMFileListController>(), files ? std::move(*files) : filesToEdit());
}

void WPJFMFileListController::addFile(const std::shared_ptr<ui::ModelObject>&) {}

void WPJFMFileListController::moreActions(const std::shared_ptr<ui::ModelObject>&) {}

void WPJFMFileListController::didTapAccessoryButton(const std::shared_ptr<ui::ModelObject>&) {}

void WPJFMFileListController::deleteFilesWithSender(const std::shared_ptr<ui::ModelObject>&) {}

void WPJFMFileListController::shareFilesWithSenderOrFiles(const std::shared_ptr<ui::ModelObject>&) {}

std::shared_ptr<ui::Menu> WPJFMFileListController::editMenuInteractionMenuForConfiguration(
    ui::EditMenuInteraction&, const ui::EditMenuConfiguration&, const std::vector<std::shared_ptr<ui::MenuElement>>&) {
  return nullptr;
}

std::optional<ui::Rect> WPJFMFileListController::editMenuInteractionTargetRectForConfiguration(ui::EditMenuInteraction&,
                                                                                             const ui::EditMenuConfiguration&) {
  return ui::Rect{};
}
