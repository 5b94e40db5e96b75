/*
 * Presents and dismisses an edit menu on the interaction's view. The delegate supplies the menu
 * and the target rectangle, and three fields hold what is shown. Every show or dismiss is
 * announced under the single key presentedMenu. Picking an action dismisses first, then runs the
 * action, and moving to another view dismisses.
 */
#include "platform/ui/edit_menu_interaction.h"

#include <algorithm>

#include "platform/dispatch/run_loop.h"
#include "platform/ui/view.h"

namespace ui {

std::shared_ptr<Menu> EditMenuInteractionDelegate::editMenuInteractionMenuForConfiguration(
    EditMenuInteraction&, const EditMenuConfiguration&, const std::vector<std::shared_ptr<MenuElement>>& suggestedActions) {
  return Menu::menuWithTitle("", "", "", MenuOptionsNone, suggestedActions);
}

std::shared_ptr<EditMenuInteraction> EditMenuInteraction::initWithDelegate(std::weak_ptr<EditMenuInteractionDelegate> delegate) {
  return std::make_shared<EditMenuInteraction>(std::move(delegate));
}

void EditMenuInteraction::presentEditMenuWithConfiguration(const EditMenuConfiguration& configuration) {
  dispatch::checkMainThread("an edit menu");
  if (!view()) return;
  std::shared_ptr<Menu> menu;
  std::optional<Rect> target;
  if (auto d = delegate()) {
    // The desktop offers no system edit actions of its own to suggest.
    menu = d->editMenuInteractionMenuForConfiguration(*this, configuration, {});
    target = d->editMenuInteractionTargetRectForConfiguration(*this, configuration);
  }
  // No delegate, no menu or an empty menu dismisses any menu already shown rather than keeping it.
  if (!menu || menu->children().empty()) {
    dismissMenu();
    return;
  }
  presentedConfiguration_ = configuration;
  presentedMenu_ = std::move(menu);
  // Without a rectangle from the delegate, the menu points at a zero-size rectangle at the source
  // point.
  presentedTargetRect_ = target.value_or(Rect{configuration.sourcePoint, {0, 0}});
  didChange("presentedMenu");
}

void EditMenuInteraction::dismissMenu() {
  // With nothing shown there is nothing to announce, so repeated dismissals send no change.
  if (!presentedMenu_) return;
  presentedMenu_.reset();
  presentedConfiguration_.reset();
  presentedTargetRect_ = {};
  didChange("presentedMenu");
}

bool EditMenuInteraction::simulatePickAction(const std::shared_ptr<Action>& action) {
  if (!presentedMenu_ || !action || !action->isEnabled()) return false;
  auto shown = presentedMenu_->shownActions();
  // Only an enabled action among those the shown menu displays can be picked; any other answers
  // false and leaves the menu up.
  if (std::find(shown.begin(), shown.end(), action) == shown.end()) return false;
  dismissMenu();
  return action->perform();
}

void EditMenuInteraction::willMoveToView(const std::shared_ptr<View>&) { dismissMenu(); }

}  // namespace ui
