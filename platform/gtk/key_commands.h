#pragma once
// The commands of the keyboard a window answers: Ctrl+F is the action "find:", sent to the key
// window's first responder and up its chain (a page shows its find bar); Escape closes the sheet
// presented on top; Delete deletes the selected row of a table being edited.
typedef struct _GtkWidget GtkWidget;

namespace gtk {

// Adds the commands to a GTK window; a command nothing answers goes on to GTK.
void addKeyCommands(GtkWidget* window);

}  // namespace gtk
