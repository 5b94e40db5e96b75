#pragma once
// The edit menu of a view: presented for a configuration (an identifier and a source point in the
// view), it asks its delegate for the menu and for the rectangle the menu points at, shows the menu
// until dismissed or until the user picks an action, and reports both through the change notice.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/interaction.h"
#include "platform/ui/menu.h"

namespace ui {

class EditMenuInteraction;

struct EditMenuConfiguration {
  std::string identifier;
  // In the coordinates of the interaction's view.
  Point sourcePoint;
  static EditMenuConfiguration configurationWithIdentifierSourcePoint(std::string identifier, Point sourcePoint) {
    return {std::move(identifier), sourcePoint};
  }
};

class EditMenuInteractionDelegate {
 public:
  virtual ~EditMenuInteractionDelegate() = default;
  // The menu to show; the default shows the suggested actions. None (or a menu without elements)
  // shows nothing.
  virtual std::shared_ptr<Menu> editMenuInteractionMenuForConfiguration(
      EditMenuInteraction&, const EditMenuConfiguration&, const std::vector<std::shared_ptr<MenuElement>>& suggestedActions);
  // The rectangle (in the view) the menu points at; none: the source point.
  virtual std::optional<Rect> editMenuInteractionTargetRectForConfiguration(EditMenuInteraction&,
                                                                            const EditMenuConfiguration&) {
    return std::nullopt;
  }
};

class EditMenuInteraction : public Interaction {
 public:
  static std::shared_ptr<EditMenuInteraction> initWithDelegate(std::weak_ptr<EditMenuInteractionDelegate> delegate);
  explicit EditMenuInteraction(std::weak_ptr<EditMenuInteractionDelegate> delegate) : delegate_(std::move(delegate)) {}
  std::string className() const override { return "UIEditMenuInteraction"; }

  std::shared_ptr<EditMenuInteractionDelegate> delegate() const { return delegate_.lock(); }

  // Replaces a menu already shown. Nothing happens outside a view.
  void presentEditMenuWithConfiguration(const EditMenuConfiguration& configuration);
  void dismissMenu();

  // While a menu is shown: its configuration, the menu and the rectangle it points at (in the view).
  bool isMenuPresented() const { return presentedMenu_ != nullptr; }
  const std::optional<EditMenuConfiguration>& presentedConfiguration() const { return presentedConfiguration_; }
  const std::shared_ptr<Menu>& presentedMenu() const { return presentedMenu_; }
  const Rect& presentedTargetRect() const { return presentedTargetRect_; }

  // The user picks a shown, enabled action: the menu goes, then the action's handler runs. Answers
  // whether it ran.
  bool simulatePickAction(const std::shared_ptr<Action>& action);

  void willMoveToView(const std::shared_ptr<View>& view) override;

 private:
  std::weak_ptr<EditMenuInteractionDelegate> delegate_;
  std::optional<EditMenuConfiguration> presentedConfiguration_;
  std::shared_ptr<Menu> presentedMenu_;
  Rect presentedTargetRect_;
};

}  // namespace ui
