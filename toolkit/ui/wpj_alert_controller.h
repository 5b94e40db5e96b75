#pragma once
// A wrapper over the platform's alert controller that takes its actions as callbacks and presents
// itself as a centred alert, or as an action sheet from a bar item or a rectangle of a view. The
// confirmations, questions and error messages of the screens go through it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/alert_controller.h"
#include "platform/ui/bar_button_item.h"

class WPJAlertController : public std::enable_shared_from_this<WPJAlertController> {
 public:
  // The wrapper (none once the caller has let it go) and the action picked.
  using Block = std::function<void(const std::shared_ptr<WPJAlertController>&, const std::shared_ptr<ui::AlertAction>&)>;

  static std::shared_ptr<WPJAlertController> initWithStyleTitleMessage(ui::AlertControllerStyle style, std::string title,
                                                                       std::string message);
  WPJAlertController(ui::AlertControllerStyle style, std::string title, std::string message);

  const std::shared_ptr<ui::AlertController>& alertController() const { return alertController_; }

  void addActionWithTitleStyleBlock(std::string title, ui::AlertActionStyle style, Block block);
  void addActionWithTitleBlock(std::string title, Block block);
  void addCancelActionWithTitleBlock(std::string title, Block block);
  void addDestructiveActionWithTitleBlock(std::string title, Block block);

  void showAlertFromViewController(const std::shared_ptr<ui::ViewController>& controller);
  void showWithBarButtonItemFromViewController(const std::shared_ptr<ui::BarButtonItem>& item,
                                               const std::shared_ptr<ui::ViewController>& controller);
  void showWithSourceViewSourceRectFromViewController(const std::shared_ptr<ui::View>& view, ui::Rect rect,
                                                      const std::shared_ptr<ui::ViewController>& controller);
  void dismiss();

  // An alert with the title and message and, when a cancel title is given, one cancel action
  // without a callback, presented from the controller.
  static std::shared_ptr<WPJAlertController> showAlertWithTitleMessageCancelTitleInViewController(
      std::string title, std::string message, std::optional<std::string> cancelTitle,
      const std::shared_ptr<ui::ViewController>& controller);

 private:
  std::shared_ptr<ui::AlertController> alertController_;
};
