/*
 * Decides whether a view sits in a sheet or popover by walking up its superviews to a presented
 * controller. In the dark style it swaps the dynamic system backgrounds for fixed lighter greys
 * there; every other colour resolves through the view's traits.
 */
#include "platform/ui/elevation.h"

#include "platform/ui/presentation_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace ui {

namespace {

bool isElevatedStyle(ModalPresentationStyle style) {
  return style == ModalPresentationStyle::FormSheet || style == ModalPresentationStyle::PageSheet ||
         style == ModalPresentationStyle::Popover;
}

// The dark appearance of a system background on an elevated level; none for another colour.
std::optional<Color> elevatedDarkBackground(const Color& color) {
  if (color == Color::systemBackgroundColor() || color == Color::systemGroupedBackgroundColor())
    return Color::colorWithRGBA(28 / 255.0, 28 / 255.0, 30 / 255.0);
  if (color == Color::secondarySystemBackgroundColor()) return Color::colorWithRGBA(44 / 255.0, 44 / 255.0, 46 / 255.0);
  return std::nullopt;
}

}  // namespace

bool isOnElevatedLevel(const View& view) {
  for (const View* v = &view; v; v = v->superview().get()) {
    auto controller = v->viewController();
    // The controller that was presented itself (a child's presentation is its container's).
    if (!controller || controller->parentViewController() || !controller->presentingViewController()) continue;
    if (isElevatedStyle(controller->presentationController()->shownStyle())) return true;
  }
  return false;
}

Color resolvedColorInView(const Color& color, const View& view) {
  TraitCollection traits = view.traitCollection();
  // Only a dynamic colour in the dark style is checked; a fixed colour or the light style goes
  // straight to ordinary resolution.
  if (traits.userInterfaceStyle == UserInterfaceStyle::Dark && color.isDynamic()) {
    if (auto elevated = elevatedDarkBackground(color); elevated && isOnElevatedLevel(view)) return *elevated;
  }
  return color.resolvedColorWithTraitCollection(traits);
}

}  // namespace ui
