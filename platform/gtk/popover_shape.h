#pragma once
// Popovers on a display without a compositing manager (a bare X server, Xvfb): there the server
// shows a popover window's transparent pixels as black, so the theme's shadow, the rounded corners
// and the band beside the arrow would be black. On such a display popovers draw no shadow and their
// window is cut to the pixels they draw; with a compositor they keep the desktop's looks.
#include <gtk/gtk.h>

namespace gtk {

// Call once for each popover made.
void keepPopoverOpaqueWithoutCompositor(GtkWidget* popover);

}  // namespace gtk
