#pragma once
// The reading screen's compact edit menus of symbol images: the selection menu over selected text
// (highlight, note, bookmark, look up), the highlight menu of a tapped highlight (colours, delete,
// note, look up, share) and the colour picker of the six styles. The screen keeps one manager for
// its life, which presents the highlight menu and the colour picker through its edit-menu
// interaction on the screen's root view; the page web view makes a short-lived one each time the
// selection menu is built, which its actions keep alive. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/edit_menu_interaction.h"
#include "platform/ui/image.h"
#include "platform/ui/menu.h"

class CHMPageViewController;

inline constexpr const char* kCHMMenuIdCurrentAnnotation = "kCHMMenuIdCurrentAnnotation";
inline constexpr const char* kCHMMenuIdCurrentAnnotationColorPicker = "kCHMMenuIdCurrentAnnotationColorPicker";

class CHMMenuManager : public ui::EditMenuInteractionDelegate, public std::enable_shared_from_this<CHMMenuManager> {
 public:
  // Adds the manager's interaction to the screen's root view (loading the view when needed).
  static std::shared_ptr<CHMMenuManager> initWithController(const std::shared_ptr<CHMPageViewController>& controller);
  // Takes the interaction off the view it was added to.
  ~CHMMenuManager() override;

  std::shared_ptr<CHMPageViewController> controller() const { return controller_.lock(); }
  const std::shared_ptr<ui::EditMenuInteraction>& menuInteraction() const { return menuInteraction_; }

  // The selection menu: inline, no title, image or identifier. Its actions hold the manager.
  std::shared_ptr<ui::Menu> standardMenu();
  // The highlight menu and the colour picker of the screen's selected highlight; their actions hold
  // the manager weakly and act on the highlight selected when they run.
  std::shared_ptr<ui::Menu> menuForCurrentAnnotation();
  std::shared_ptr<ui::Menu> colorPickerMenuForCurrentAnnotation();
  // Presented at the selected highlight; nothing when the page cannot place it.
  void showMenuForCurrentAnnotation();
  void showColorPickerMenuForCurrentAnnotation();

  // The symbol tinted with the colour, drawn in its own colours always.
  static std::shared_ptr<ui::Image> annotateImageSystemNamed(const std::string& name, const ui::Color& tintColor);

  // EditMenuInteractionDelegate
  std::shared_ptr<ui::Menu> editMenuInteractionMenuForConfiguration(
      ui::EditMenuInteraction&, const ui::EditMenuConfiguration& configuration,
      const std::vector<std::shared_ptr<ui::MenuElement>>& suggestedActions) override;
  std::optional<ui::Rect> editMenuInteractionTargetRectForConfiguration(ui::EditMenuInteraction&,
                                                                        const ui::EditMenuConfiguration& configuration) override;

 private:
  CHMMenuManager() = default;
  bool isDark() const;
  // The highlight's colour symbol: "bubble.middle.bottom" and the like plain for the underline style.
  std::shared_ptr<ui::Image> styleImage(const std::string& plainName, const std::string& filledName, std::int64_t style) const;
  std::optional<ui::Rect> selectedAnnotationRect() const;
  void present(const std::string& identifier);

  std::weak_ptr<CHMPageViewController> controller_;
  std::shared_ptr<ui::EditMenuInteraction> menuInteraction_;
  std::weak_ptr<ui::View> interactionView_;
};
