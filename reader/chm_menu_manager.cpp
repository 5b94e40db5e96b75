/*
 * Builds the page screen's edit menus and presents them through one edit-menu interaction attached
 * to the screen's view, with the manager as its delegate. The selection menu offers highlight,
 * note, bookmark and look-up. The highlight menu and the colour picker act on the screen's
 * selected annotation and are shown at its rectangle, each requested by identifier. When the
 * interaction asks for a menu, the identifier picks the one that is built, and any other request
 * gets the system's suggested actions.
 */
#include "reader/chm_menu_manager.h"

#include <iterator>

#include "reader/chm_localized_string.h"
#include "reader/chm_page_view_controller.h"
#include "reader/chm_records.h"
#include "reader/preferences.h"
#include "toolkit/web/web_view_extensions.h"

namespace {

using Handler = ui::Action::Handler;

// A menu without a title, shown inline, so its children appear directly in the edit menu.
std::shared_ptr<ui::Menu> inlineMenu(std::string identifier, std::vector<std::shared_ptr<ui::MenuElement>> children) {
  return ui::Menu::menuWithTitle("", "", std::move(identifier), ui::MenuOptionsDisplayInline, std::move(children));
}

// An action shown by its image alone; the words say what it does where the desktop shows them (a tooltip).
std::shared_ptr<ui::Action> imageAction(std::shared_ptr<ui::Image> image, const std::string& words, Handler handler) {
  auto action = ui::Action::actionWithTitle("", std::move(image), "", std::move(handler));
  action->setDiscoverabilityTitle(CHMLocalizedString(words));
  return action;
}

// The styles' names, by number.
const char* const kStyleNames[] = {"Yellow", "Blue", "Pink", "Green", "Purple", "Underline"};
// Keeps one name for each style number from 0 to the underline style, so the colour picker's
// lookup in kStyleNames stays in bounds.
static_assert(std::size(kStyleNames) == CHMAnnotation::kUnderlineStyle + 1);

}  // namespace

std::shared_ptr<CHMMenuManager> CHMMenuManager::initWithController(const std::shared_ptr<CHMPageViewController>& controller) {
  std::shared_ptr<CHMMenuManager> manager(new CHMMenuManager());
  manager->controller_ = controller;
  manager->menuInteraction_ =
      ui::EditMenuInteraction::initWithDelegate(std::static_pointer_cast<ui::EditMenuInteractionDelegate>(manager));
  if (controller) {
    auto view = controller->view();
    view->addInteraction(manager->menuInteraction_);
    // Kept weakly, so the destructor detaches the interaction only from a view that still exists.
    manager->interactionView_ = view;
  }
  return manager;
}

CHMMenuManager::~CHMMenuManager() {
  if (auto view = interactionView_.lock()) view->removeInteraction(menuInteraction_);
}

bool CHMMenuManager::isDark() const {
  auto screen = controller();
  return screen && screen->isDark();
}

std::shared_ptr<ui::Image> CHMMenuManager::annotateImageSystemNamed(const std::string& name, const ui::Color& tintColor) {
  auto image = ui::Image::systemImageNamed(name);
  if (!image) return nullptr;
  // No image when the symbol is missing. Drawing it as original keeps the tint instead of the
  // view's tint.
  return image->imageWithTintColor(tintColor)->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysOriginal);
}

std::shared_ptr<ui::Image> CHMMenuManager::styleImage(const std::string& plainName, const std::string& filledName,
                                                      std::int64_t style) const {
  // The underline style shows the plain symbol untinted; each colour style shows the filled symbol
  // in its colour for the current appearance.
  if (style == CHMAnnotation::kUnderlineStyle) return ui::Image::systemImageNamed(plainName);
  return annotateImageSystemNamed(filledName, CHMAnnotation::colorForType(style, isDark()));
}

// --- the selection menu

std::shared_ptr<ui::Menu> CHMMenuManager::standardMenu() {
  auto self = shared_from_this();
  // Used here only to draw the images in the last style chosen.
  std::int64_t style = CHMPreferences().lastAnnotationType();
  // Highlights the selection, then clears it and goes on with the new highlight.
  auto highlightThen = [self](std::function<void(CHMPageViewController&)> next) {
    auto screen = self->controller();
    // Nothing happens when the screen is gone or the selection could not be highlighted.
    if (!screen || !screen->annotateSelection()) return;
    // The completion holds the screen weakly, so a deselection that finishes late does not keep
    // the screen alive.
    std::weak_ptr<CHMPageViewController> weak = screen;
    wpj_deselectTextWithCompletion(*screen->chmWebView(), [weak, next] {
      if (auto screen = weak.lock()) next(*screen);
    });
  };
  auto highlight = imageAction(styleImage("underline", "circle.fill", style), "Highlight", [highlightThen](const auto&) {
    highlightThen([](CHMPageViewController& s) { s.showColorPickerMenuForCurrentAnnotation(); });
  });
  auto note = imageAction(styleImage("bubble.middle.bottom", "bubble.middle.bottom.fill", style), "Note", [highlightThen](const auto&) {
    highlightThen([](CHMPageViewController& s) { s.takeNote(nullptr); });
  });
  // Bookmarking does not wait for the deselection to finish.
  auto bookmark = imageAction(ui::Image::systemImageNamed("bookmark"), "Bookmark", [self](const auto&) {
    auto screen = self->controller();
    if (!screen) return;
    screen->bookmarkSelection();
    wpj_deselectTextWithCompletion(*screen->chmWebView());
  });
  auto lookUp = imageAction(ui::Image::systemImageNamed("magnifyingglass"), "Look Up", [self](const auto&) {
    // No range is passed, unlike in the highlight menu's Look Up.
    if (auto screen = self->controller()) screen->searchActionWithDOMTextRange(nullptr)->perform();
  });
  // These actions hold the manager strongly, while the actions of the highlight menu and the
  // picker hold it weakly.
  return inlineMenu("", {highlight, note, bookmark, lookUp});
}

// --- the highlight menu and the colour picker

std::shared_ptr<ui::Menu> CHMMenuManager::menuForCurrentAnnotation() {
  auto screen = controller();
  auto selected = screen ? screen->selectedAnnotation() : nullptr;
  // With no selected annotation, the images use style 0.
  std::int64_t style = selected ? selected->type() : 0;
  std::weak_ptr<CHMMenuManager> weak = shared_from_this();
  // Each action reaches the screen through the manager, if both are still there.
  auto onScreen = [weak](std::function<void(CHMPageViewController&)> act) -> Handler {
    // The manager is locked each time an action runs, so a menu that outlives the manager does
    // nothing.
    return [weak, act](const auto&) {
      auto self = weak.lock();
      if (auto screen = self ? self->controller() : nullptr) act(*screen);
    };
  };
  auto colours = imageAction(ui::Image::systemImageNamed("paintpalette", ui::SymbolConfiguration::configurationPreferringMulticolor()),
                             "Colors", onScreen([](CHMPageViewController& s) { s.showColorPickerMenuForCurrentAnnotation(); }));
  auto remove = imageAction(ui::Image::systemImageNamed("trash"), "Delete",
                            onScreen([](CHMPageViewController& s) { s.deleteAnnotation(s.selectedAnnotation()); }));
  auto note = imageAction(styleImage("bubble.middle.bottom", "bubble.middle.bottom.fill", style), "Note",
                          onScreen([](CHMPageViewController& s) { s.takeNote(nullptr); }));
  auto lookUp = imageAction(ui::Image::systemImageNamed("magnifyingglass"), "Look Up", onScreen([](CHMPageViewController& s) {
                              // The range of the highlight as the store has it when the action runs.
                              auto selected = s.currentSelectedAnnotation();
                              if (selected) s.searchActionWithDOMTextRange(selected->domTextRange())->perform();
                            }));
  auto share = imageAction(ui::Image::systemImageNamed("square.and.arrow.up"), "Share",
                           onScreen([](CHMPageViewController& s) { s.shareObject(s.selectedAnnotation()); }));
  return inlineMenu("", {colours, remove, note, lookUp, share});
}

std::shared_ptr<ui::Menu> CHMMenuManager::colorPickerMenuForCurrentAnnotation() {
  auto screen = controller();
  auto selected = screen ? screen->selectedAnnotation() : nullptr;
  std::int64_t current = selected ? selected->type() : 0;
  std::weak_ptr<CHMMenuManager> weak = shared_from_this();
  std::vector<std::shared_ptr<ui::MenuElement>> styles;
  // One action per style, in number order from 0 to the underline style. The current style's
  // symbol is drawn marked.
  for (std::int64_t style = 0; style <= CHMAnnotation::kUnderlineStyle; ++style) {
    std::shared_ptr<ui::Image> image;
    if (style == CHMAnnotation::kUnderlineStyle) {
      image = ui::Image::systemImageNamed("underline", current == CHMAnnotation::kUnderlineStyle
                                                           ? ui::SymbolConfiguration::configurationPreferringMulticolor()
                                                           : ui::SymbolConfiguration::configurationPreferringMonochrome());
    } else {
      image = annotateImageSystemNamed(style == current ? "circle.circle.fill" : "circle.fill",
                                       CHMAnnotation::colorForType(style, isDark()));
    }
    // Each action carries its own style number and hands it to the screen's updateAnnotationType.
    styles.push_back(imageAction(image, kStyleNames[style], [weak, style](const auto&) {
      auto self = weak.lock();
      if (auto screen = self ? self->controller() : nullptr) screen->updateAnnotationType(style);
    }));
  }
  return inlineMenu("", std::move(styles));
}

// --- presenting

std::optional<ui::Rect> CHMMenuManager::selectedAnnotationRect() const {
  auto screen = controller();
  auto selected = screen ? screen->selectedAnnotation() : nullptr;
  auto range = selected ? selected->domTextRange() : nullptr;
  // None when the screen, its selected annotation or that annotation's range is missing.
  return range ? screen->rectInRootViewForDOMTextRange(*range) : std::nullopt;
}

void CHMMenuManager::present(const std::string& identifier) {
  auto rect = selectedAnnotationRect();
  // With no rectangle, no menu is shown.
  if (!rect) return;
  // The menu points at the rectangle's origin.
  menuInteraction_->presentEditMenuWithConfiguration(ui::EditMenuConfiguration::configurationWithIdentifierSourcePoint(identifier, rect->origin));
}

// Both show calls go through present, so they need a selected annotation with a range.
void CHMMenuManager::showMenuForCurrentAnnotation() { present(kCHMMenuIdCurrentAnnotation); }

void CHMMenuManager::showColorPickerMenuForCurrentAnnotation() { present(kCHMMenuIdCurrentAnnotationColorPicker); }

std::shared_ptr<ui::Menu> CHMMenuManager::editMenuInteractionMenuForConfiguration(
    ui::EditMenuInteraction&, const ui::EditMenuConfiguration& configuration,
    const std::vector<std::shared_ptr<ui::MenuElement>>& suggestedActions) {
  if (configuration.identifier == kCHMMenuIdCurrentAnnotation) return menuForCurrentAnnotation();
  if (configuration.identifier == kCHMMenuIdCurrentAnnotationColorPicker) return colorPickerMenuForCurrentAnnotation();
  // Any other identifier gets the suggested actions as an inline menu.
  return inlineMenu("", suggestedActions);
}

std::optional<ui::Rect> CHMMenuManager::editMenuInteractionTargetRectForConfiguration(
    ui::EditMenuInteraction&, const ui::EditMenuConfiguration& configuration) {
  // Without an annotation rectangle, and for every other identifier, the target is the empty
  // rectangle.
  if (configuration.identifier == kCHMMenuIdCurrentAnnotation || configuration.identifier == kCHMMenuIdCurrentAnnotationColorPicker)
    return selectedAnnotationRect().value_or(ui::Rect{});
  return ui::Rect{};
}
