/*
 * Starts the upload server and, on success, presents the add screen in a navigation controller;
 * otherwise it builds an "Error" alert message from the start failure.
 */
#include "filelib/wpjfm_add_from_browser.h"

#include "filelib/wpjfm_add_file_controller.h"
#include "filelib/wpjfm_presentation.h"
#include "filelib/wpjfm_resources.h"
#include "toolkit/ui/wpj_alert_controller.h"

void startServerAndPresentAddFileController(const std::shared_ptr<ui::ViewController>& presenter,
                                            std::shared_ptr<WPJFMFileServerManager> manager) {
  if (!manager) manager = WPJFMFileServerManager::sharedManager();
  base::Error error;
  if (manager->startServer(&error)) {
    WPJFMPresentInNavigationController(presenter, WPJFMAddFileController::init(manager), true);
    return;
  }
  std::string reason = error.localizedDescription();
  if (reason.empty()) reason = WPJFMLocalizedString("Fail to start server");
  // One full stop after the reason, also when the reason is a sentence of its own.
  if (reason.back() != '.') reason += '.';
  WPJAlertController::showAlertWithTitleMessageCancelTitleInViewController(
      WPJFMLocalizedString("Error"), reason + "\n\n" + WPJFMLocalizedString("You can add documents via iTunes File Sharing."),
      WPJFMLocalizedString("Dismiss"), presenter);
}
