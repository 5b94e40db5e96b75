/*
 * Builds an activity sheet for the items and presents it, animated, over presenter; a null
 * presenter does nothing. When the sheet has a popover, that popover is anchored to a bar item
 * sender or to the whole bounds of a view sender; any other sender leaves it unanchored.
 */
#include "toolkit/ui/wpj_share.h"

#include "platform/ui/bar_button_item.h"
#include "platform/ui/presentation_controller.h"

void wpj_presentShareSheet(const std::shared_ptr<ui::ViewController>& presenter, std::vector<ui::ActivityItem> items,
                           const std::shared_ptr<ui::ModelObject>& sender) {
  if (!presenter || items.empty()) return;
  auto sheet = ui::ActivityViewController::initWithActivityItems(std::move(items));
  if (auto popover = sheet->popoverPresentationController()) {
    if (auto item = std::dynamic_pointer_cast<ui::BarButtonItem>(sender)) {
      popover->setBarButtonItem(item);
    } else if (auto view = std::dynamic_pointer_cast<ui::View>(sender)) {
      popover->setSourceView(view);
      popover->setSourceRect(view->bounds());
    }
  }
  presenter->present(sheet, true);
}
