/*
 * Makes a top-level GTK window holding the engine's widget, sizes it from the engine's frame and
 * shows it at once; destroying the object destroys that window.
 */
#include "platform/gtk/plain_window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "platform/gtk/webkit_engine.h"

namespace gtk {

PlainWindow::PlainWindow(WebKitEngine& engine) : window_(gtk_window_new()) {
  gtk_window_set_child(GTK_WINDOW(window_), engine.widget());
  ui::Rect frame = engine.frame();
  // Each side is rounded and is at least 1: a frame 0.4 wide gives a width of 1.
  gtk_window_set_default_size(GTK_WINDOW(window_), std::max(1, static_cast<int>(std::lround(frame.size.width))),
                              std::max(1, static_cast<int>(std::lround(frame.size.height))));
  gtk_window_present(GTK_WINDOW(window_));
}

PlainWindow::~PlainWindow() { gtk_window_destroy(GTK_WINDOW(window_)); }

}  // namespace gtk
