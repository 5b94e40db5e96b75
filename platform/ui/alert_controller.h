#pragma once
// An alert (centred, over a dimmed window) or an action sheet (a popover from its anchor in a wide
// window, a sheet at the bottom of a narrow one), with actions that have a style and a handler.
// Picking an action dismisses the alert and runs the handler after the dismissal; a tap outside a
// sheet shown as a popover picks its cancel action.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace ui {

class AlertController;

enum class AlertControllerStyle { ActionSheet = 0, Alert = 1 };
enum class AlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

class AlertAction : public ModelObject {
 public:
  using Handler = std::function<void(const std::shared_ptr<AlertAction>&)>;
  static std::shared_ptr<AlertAction> actionWithTitle(std::string title, AlertActionStyle style, Handler handler = nullptr);
  AlertAction(std::string title, AlertActionStyle style, Handler handler)
      : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}
  std::string className() const override { return "UIAlertAction"; }

  const std::string& title() const { return title_; }
  AlertActionStyle style() const { return style_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { setProperty(enabled_, enabled, "enabled"); }
  const Handler& handler() const { return handler_; }

 private:
  std::string title_;
  AlertActionStyle style_;
  Handler handler_;
  bool enabled_ = true;
};

class AlertController : public ViewController {
 public:
  static constexpr double kAlertWidth = 270;
  static constexpr double kSheetWidth = 304;
  static constexpr double kButtonHeight = 44;

  static std::shared_ptr<AlertController> alertControllerWithTitle(std::string title, std::string message,
                                                                   AlertControllerStyle style);
  AlertController(std::string title, std::string message, AlertControllerStyle style);
  std::string className() const override { return "UIAlertController"; }

  const std::string& title() const { return ViewController::title(); }
  const std::string& message() const { return message_; }
  void setMessage(std::string message);
  AlertControllerStyle preferredStyle() const { return style_; }

  // One cancel action at most, as on the platform (a second one is a programming error).
  void addAction(const std::shared_ptr<AlertAction>& action);
  const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
  std::shared_ptr<AlertAction> actionWithTitle(const std::string& title) const;

  // The user picks the enabled action with the title: the alert is dismissed, then its handler
  // runs. False when there is no such action or the alert is not shown.
  bool simulateTapActionWithTitle(const std::string& title);

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void didDismissByTapOutside() override;
  // A sheet in a narrow window lies over the screen below, which stays shown.
  ModalPresentationStyle adaptivePresentationStyleForCompactWidth() const override {
    return ModalPresentationStyle::OverFullScreen;
  }

  // The views that show it: title, message, one button per action in the order shown.
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<Label>& messageLabel() const { return messageLabel_; }
  const std::vector<std::shared_ptr<Button>>& actionButtons() const { return buttons_; }

 private:
  void pick(const std::shared_ptr<AlertAction>& action);
  // The actions in the order shown: a sheet's cancel action comes last, an alert's with two
  // actions first.
  std::vector<std::shared_ptr<AlertAction>> shownActions() const;
  void rebuildButtons();
  void layoutContent();

  std::string message_;
  AlertControllerStyle style_;
  std::vector<std::shared_ptr<AlertAction>> actions_;
  std::shared_ptr<Label> titleLabel_, messageLabel_;
  std::vector<std::shared_ptr<Button>> buttons_;
  bool picked_ = false;
};

}  // namespace ui
