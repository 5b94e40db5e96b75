#pragma once
// X11 alone: its headers define names (None, Status...) that the model uses, so they stay in here.
#include <gdk/gdk.h>

namespace gtk {

// The X window of a surface on an X11 display; 0 on any other.
unsigned long x11WindowOf(GdkSurface* surface);

}  // namespace gtk
