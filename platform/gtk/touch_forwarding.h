#pragma once
// Presses, drags, releases, pinches and Ctrl with the wheel that no widget of GTK's takes (a custom-drawn control, a plain
// view, a table's row, the page) reach the model as touches of its window, which hit-tests and routes
// them itself; a press a GTK widget takes (a button, a switch, a text, a scroll bar) is that widget's
// alone.
#include <gtk/gtk.h>

#include <memory>

#include "platform/ui/view.h"

namespace gtk {

// Forwards what lands on `widget`, which shows `area` at the area's own coordinates: a window's
// content, or a popover's view in its GtkPopover (a surface of its own, whose input never reaches the
// window's widgets).
void forwardTouches(GtkWidget* widget, const std::shared_ptr<ui::View>& area);

// Points scrolled by one unit of a scroll event: a wheel's click, or a touchpad's point.
double wheelStep(GtkEventControllerScroll* controller);

}  // namespace gtk
