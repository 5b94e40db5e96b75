#pragma once
// What a GTK window shows now, as a PNG file: the screenshots of the program and the window
// benchmark's look at its first frame.
#include <gtk/gtk.h>

#include <string>

namespace gtk {

// False when the window is not shown or the file cannot be written.
bool writeWindowPng(GtkWidget* window, const std::string& path);

}  // namespace gtk
