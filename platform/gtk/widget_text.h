#pragma once
// The text a GTK widget shows, read the same way by the presenter's inspection and the program's
// probe: a label's, an entry's, a text view's (or the scrolled window that holds one), a button's
// title, else the widget's own title, heading, label or text property.
#include <gtk/gtk.h>

#include <string>

namespace gtk {

std::string shownText(GtkWidget* widget);
std::string bufferText(GtkTextBuffer* buffer);
// The widget's string property of the name; empty when it has none.
std::string stringProperty(GtkWidget* widget, const char* name);
// Whether the label is drawn in less room than its text needs: shortened with "…", or lower than
// its lines.
bool isDrawnCut(GtkLabel* label);

}  // namespace gtk
