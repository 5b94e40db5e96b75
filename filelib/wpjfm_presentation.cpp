/*
 * Wraps the root in a new navigation stack, asks for a form sheet only when the presenter reports
 * the pad idiom, presents it and returns the stack.
 */
#include "filelib/wpjfm_presentation.h"

std::shared_ptr<ui::NavigationController> WPJFMPresentInNavigationController(
    const std::shared_ptr<ui::ViewController>& presenter, const std::shared_ptr<ui::ViewController>& root, bool animated,
    std::function<void()> completion) {
  auto navigation = ui::NavigationController::initWithRootViewController(root);
  if (presenter->traitCollection().userInterfaceIdiom == ui::UserInterfaceIdiom::Pad)
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
  presenter->present(navigation, animated, std::move(completion));
  return navigation;
}
