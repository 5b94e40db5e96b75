#pragma once
// Presented controllers as the desktop shows them: a popover's container becomes a GtkPopover at its
// anchor with the model's arrow (closing it by a click outside or Escape is the model's tap outside),
// and an alert or an action sheet outside a popover becomes an AdwMessageDialog whose responses tap
// the alert's own buttons.
#include <memory>

#include "platform/gtk/mirror.h"

namespace gtk {

// A presentation container whose content is a popover.
bool isPopoverContainer(const ui::View& view);
// The view of an alert controller shown outside a popover.
bool isAlertView(const ui::View& view);

// The popover's view in a popover's container (at its own origin in the GtkPopover); none in another.
std::shared_ptr<ui::View> popoverViewOf(const ui::View& container);
// The GtkPopover; its child frame container (node.container) holds the popover's view.
GtkWidget* makePopover(Node& node, const std::shared_ptr<ui::View>& container);
// Points it at the anchor with the model's arrow, sizes it to the popover's view, and shows it
// while the model presents it.
void refreshPopover(Node& node, const ui::View& container);
void releasePopover(Node& node);

// An invisible stand-in in the window and, over the GTK window, the dialog.
GtkWidget* makeAlert(Node& node, const std::shared_ptr<ui::View>& alertView, GtkWindow* parent);
void refreshAlert(Node& node, const ui::View& alertView);
void releaseAlert(Node& node);

}  // namespace gtk
