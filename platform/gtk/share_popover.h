#pragma once
// A share request as the desktop shows it: a popover of buttons, Copy, Save As… and, for a file,
// Open With…, which are the popover's actions "share.copy", "share.save-as" and "share.open-with".
// Copy puts the items on the general pasteboard (which the clipboard follows); Save As… asks where
// with the desktop's save dialog; Open With… offers the desktop's programs for the file. The request
// hears of the activity and whether it completed through finishWithActivity.
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/activity_view_controller.h"

namespace gtk {

// The popover's content for the request: its buttons, above `rest` (kept hidden), and its actions on
// the popover.
GtkWidget* makeShareContent(GtkWidget* popover, const std::shared_ptr<ui::ActivityViewController>& request,
                            GtkWidget* rest);
// While a dialog of the request is open, its popover stays hidden, and its closing is not a tap
// outside.
bool isRunningActivity(GtkWidget* popover);

// The titles of the popover's share buttons, in order (none for another popover), and the button of
// a title.
std::vector<std::string> shareTitles(GtkWidget* popover);
GtkWidget* shareButton(GtkWidget* popover, const std::string& title);

}  // namespace gtk
