#pragma once
// Presented controllers as the desktop shows them (PopoverMirror, AlertMirror in mirrors.h): a
// popover's container becomes a GtkPopover at its anchor with the model's arrow (closing it by a
// click outside or Escape is the model's tap outside), and an alert or an action sheet outside a
// popover becomes an AdwMessageDialog whose responses tap the alert's own buttons.
#include <functional>
#include <memory>

#include "platform/ui/view.h"

namespace ui {
class ViewController;
}

namespace gtk {

// A presentation container whose content is a popover.
bool isPopoverContainer(const ui::View& view);
// The view of an alert controller shown outside a popover.
bool isAlertView(const ui::View& view);
// A presentation container whose content is drawn in the window over what is below it (a sheet, a
// full-screen presentation); not a popover, nor an alert or a chooser, which are windows of their own.
bool coversWindow(const ui::View& container);
// Runs the task once the controller is in no transition (coming, going, or taking away what it
// presented): at once, or on a later turn when the transition has ended. Nothing runs once the
// controller has gone. A key or click that comes during a transition is answered, not lost.
void onceStill(const std::weak_ptr<ui::ViewController>& controller, std::function<void()> task);

}  // namespace gtk
