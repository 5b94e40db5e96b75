/*
 * Wraps one platform alert controller made at construction and adds actions whose handlers call
 * the caller's blocks with the wrapper and the picked action. The show methods anchor the popover
 * when the platform gives the alert one, then present it from the given controller. The static
 * helper builds, adds a cancel action and shows in one call.
 */
#include "toolkit/ui/wpj_alert_controller.h"

#include "platform/ui/presentation_controller.h"

std::shared_ptr<WPJAlertController> WPJAlertController::initWithStyleTitleMessage(ui::AlertControllerStyle style,
                                                                                 std::string title, std::string message) {
  return std::make_shared<WPJAlertController>(style, std::move(title), std::move(message));
}

WPJAlertController::WPJAlertController(ui::AlertControllerStyle style, std::string title, std::string message)
    : alertController_(ui::AlertController::alertControllerWithTitle(std::move(title), std::move(message), style)) {}

void WPJAlertController::addActionWithTitleStyleBlock(std::string title, ui::AlertActionStyle style, Block block) {
  // The action holds the wrapper weakly: the caller decides how long it lives.
  std::weak_ptr<WPJAlertController> weak = weak_from_this();
  ui::AlertAction::Handler handler;
  // A null block leaves the handler empty, so that action calls nothing back.
  if (block) {
    handler = [weak, block = std::move(block)](const std::shared_ptr<ui::AlertAction>& action) { block(weak.lock(), action); };
  }
  alertController_->addAction(ui::AlertAction::actionWithTitle(std::move(title), style, std::move(handler)));
}

void WPJAlertController::addActionWithTitleBlock(std::string title, Block block) {
  addActionWithTitleStyleBlock(std::move(title), ui::AlertActionStyle::Default, std::move(block));
}

void WPJAlertController::addCancelActionWithTitleBlock(std::string title, Block block) {
  addActionWithTitleStyleBlock(std::move(title), ui::AlertActionStyle::Cancel, std::move(block));
}

void WPJAlertController::addDestructiveActionWithTitleBlock(std::string title, Block block) {
  addActionWithTitleStyleBlock(std::move(title), ui::AlertActionStyle::Destructive, std::move(block));
}

void WPJAlertController::showAlertFromViewController(const std::shared_ptr<ui::ViewController>& controller) {
  // A null controller presents nothing, so the show methods then only set the anchor.
  if (controller) controller->present(alertController_, true);
}

void WPJAlertController::showWithBarButtonItemFromViewController(const std::shared_ptr<ui::BarButtonItem>& item,
                                                                 const std::shared_ptr<ui::ViewController>& controller) {
  // The anchor is set only when there is both a popover and an item; otherwise the alert is
  // presented without one.
  if (auto popover = alertController_->popoverPresentationController(); popover && item) popover->setBarButtonItem(item);
  showAlertFromViewController(controller);
}

void WPJAlertController::showWithSourceViewSourceRectFromViewController(const std::shared_ptr<ui::View>& view,
                                                                        ui::Rect rect,
                                                                        const std::shared_ptr<ui::ViewController>& controller) {
  // Here the view and rect are set whenever a popover exists, even when the view is null.
  if (auto popover = alertController_->popoverPresentationController()) {
    popover->setSourceView(view);
    popover->setSourceRect(rect);
  }
  showAlertFromViewController(controller);
}

void WPJAlertController::dismiss() { alertController_->dismiss(true); }

std::shared_ptr<WPJAlertController> WPJAlertController::showAlertWithTitleMessageCancelTitleInViewController(
    std::string title, std::string message, std::optional<std::string> cancelTitle,
    const std::shared_ptr<ui::ViewController>& controller) {
  auto alert = initWithStyleTitleMessage(ui::AlertControllerStyle::Alert, std::move(title), std::move(message));
  // Without a cancel title the alert has no actions at all.
  if (cancelTitle) alert->addCancelActionWithTitleBlock(std::move(*cancelTitle), nullptr);
  alert->showAlertFromViewController(controller);
  return alert;
}
